// Gateway key registration over real DTLS: the gateway stand-in is a DTLS listener socket
// of our own engine in the server role, which knows the printed code for the identity it
// accepts for registration and, once it has issued a key, that key for the new identity.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/json_tree.h"
#include "devices/device.h"
#include "security/crypto/secret_store.h"
#include "security/tls/dtls_peer.h"
#include "security/tls/tls_session_cache.h"
#include "tests/devices/device_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kIssued = "q8Vd2LmZx4Rt7NpA";

class DTLS_GATEWAY {
public:
	explicit DTLS_GATEWAY(CLOCK& clock) : Skt(clock)
	{
		std::string lo = "127.0.0.1";
		EXPECT_TRUE(Skt.Open(0, false, false, &lo, 0));
		Skt.UseDtls(true);
		Skt.AcceptSessions = true;
		Skt.PskLookup = [this](std::string_view identity, const std::string&) {
			Identities.emplace_back(identity);
			auto it = Keys.find(std::string(identity));
			return it == Keys.end() ? std::string() : it->second;
		};
		SOCK_ADDR a;
		a.Len = sizeof a.Storage;
		getsockname(Skt.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
		port_ = a.Port();
	}
	int Port() const { return port_; }

	// The next request of `dev`, letting both ends run their handshake meanwhile.
	bool Next(DEVICE& dev, COAP_MSG& msg)
	{
		for(int i = 0; i < 400; i++) {
			std::uint8_t buf[2048];
			int n = Skt.Recv(buf, sizeof buf);
			if(n > 0) {
				msg = COAP_MSG{};
				return CoapDecode(msg, buf, static_cast<size_t>(n)) != 0;
			}
			dev.Poll();
		}
		return false;
	}
	void Reply(DEVICE& dev, const COAP_MSG& msg)
	{
		std::string bytes = CoapEncode(msg);
		EXPECT_TRUE(Skt.Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
		for(int i = 0; i < 8; i++)
			dev.Poll();
	}

	SKT Skt;
	std::map<std::string, std::string> Keys; // identity -> key the gateway knows
	std::vector<std::string> Identities;     // identities clients presented, in order

private:
	int port_ = 0;
};

struct GatewayDtls : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache{clock};
	DTLS_SESSION_FACTORY sessions{clock, &cache};
	// Sessions without anything to resume from, for a gateway that forgot what it knew.
	TLS_SESSION_CACHE emptyCache{clock};
	DTLS_SESSION_FACTORY forgetful{clock, &emptyCache};
	TEMP_DIR dir;
	DTLS_GATEWAY gw{clock};
	DEVICE dev{clock};
	std::string saved; // the configuration as last saved
	const std::string links = "</15001/65536>;obs,</15011/9063>";

	void SetUp() override
	{
		SetDtlsFactory(&sessions);
		SetSecretStoreFolder(dir.Path());
		gw.Keys["user"] = "printed-code";
		dev.ID = 3;
		dev.Cfg.Name = "Gw";
		dev.Cfg.IpAdr = "127.0.0.1";
		dev.PortOverride = gw.Port();
		dev.Cfg.Tls = true;
		dev.Cfg.PskId = "user";
		dev.Cfg.PskKey = "printed-code";
		dev.Cfg.PollingPeriod = 1000;
		dev.Cfg.LoggingLevel = 4;
		DEVICE_CTRL& lamp = dev.AddCtrl();
		lamp.Cfg.Node = "/15001/65536";
		lamp.Cfg.UpdatePeriod = -1;
		shell.OnSave = [this] {
			Json out = Json::object();
			JsonIO w = JsonIO::Writer(out);
			dev.Jsonize(w);
			saved = DumpJson(out);
		};
	}
	void TearDown() override
	{
		dev.Stop();
		SetDtlsFactory(nullptr);
		SetSecretStoreFolder({});
	}
	// The device's next request is for the resource list; it gets `links`.
	void AnswerList()
	{
		COAP_MSG req;
		ASSERT_TRUE(gw.Next(dev, req));
		EXPECT_EQ(req.UriPath, "/.well-known/core");
		gw.Reply(dev, AnswerTo(req, 205, links, 40));
	}
	// Starts the device and lets it register; the identity it registered.
	std::string Register()
	{
		dev.Start();
		AnswerList();
		COAP_MSG req;
		EXPECT_TRUE(gw.Next(dev, req));
		EXPECT_EQ(req.Code, kCoapPost);
		EXPECT_EQ(req.UriPath, "/15011/9063");
		Json body;
		EXPECT_TRUE(ParseJson(req.Payload, body));
		std::string identity = body.is_object() ? body.value("9090", "") : "";
		gw.Keys[identity] = kIssued;
		gw.Reply(dev, AnswerTo(req, 201, std::string("{\"9091\":\"") + kIssued + "\",\"9029\":\"1.21.31\"}"));
		return identity;
	}
};

TEST_F(GatewayDtls, RegistersOverDtlsAndRestartsWithTheIssuedKey)
{
	std::string identity = Register();
	EXPECT_EQ(identity, dev.RegPskId);
	EXPECT_EQ(identity.rfind("Device#0003-", 0), 0u) << identity;
	EXPECT_EQ(dev.RegPskKey, kIssued);
	EXPECT_EQ(shell.Saves, 1);
	EXPECT_NE(saved.find("prot1:"), std::string::npos);
	EXPECT_EQ(saved.find(kIssued), std::string::npos);

	// The restarted session presents the new identity and proves the issued key; the
	// observe chain follows the resource list.
	AnswerList();
	EXPECT_EQ(gw.Identities, (std::vector<std::string>{"user", identity}));
	COAP_MSG req;
	ASSERT_TRUE(gw.Next(dev, req));
	EXPECT_EQ(req.UriPath, "/15001/65536");
	EXPECT_TRUE(req.HasObserve);
	EXPECT_FALSE(gw.Next(dev, req)) << "one registration only";
	EXPECT_FALSE(shell.Mentions(kIssued));
}

TEST_F(GatewayDtls, ForgottenIdentityDropsTheIssuedKeyWithoutRegisteringAgain)
{
	std::string identity = Register();
	AnswerList();
	COAP_MSG req;
	ASSERT_TRUE(gw.Next(dev, req)); // the observe registration
	gw.Reply(dev, AnswerTo(req, 205, "1"));
	// The gateway forgets the identity together with every session it could resume.
	SetDtlsFactory(&forgetful);
	gw.Keys.erase(identity);
	gw.Identities.clear();
	dev.Stop();
	dev.Start();
	// The handshake with the forgotten identity ends in unknown_psk_identity; the device
	// goes back to the printed code and asks for its resources again, without a new POST.
	AnswerList();
	EXPECT_EQ(gw.Identities, (std::vector<std::string>{identity, "user"}));
	EXPECT_TRUE(shell.Has("Device Gw [127.0.0.1] session encryption key expired"));
	EXPECT_TRUE(dev.RegPskKey.empty());
	EXPECT_TRUE(dev.RegPskId.empty());
	EXPECT_EQ(shell.Saves, 2);
	EXPECT_EQ(saved.find("prot1:"), saved.rfind("prot1:")) << "only the printed code is stored";
	while(gw.Next(dev, req))
		EXPECT_NE(req.Code, kCoapPost) << "no second registration in this run";
}

} // namespace
