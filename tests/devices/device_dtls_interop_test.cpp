// CoAP over DTLS with a pre-shared key against real peers on the loopback: devices
// configured "Tls" against libcoap's servers (OpenSSL and GnuTLS builds) and openssl
// s_server, also through a relay that loses datagrams, and our DTLS listener against
// libcoap's clients and a forged ClientHello.

#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "security/tls/dtls_peer.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/dtls_peers.h"
#include "tests/support/coap_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

const std::string kKey = "secretPSK";
const std::string kKeyHex = "73656372657450534b"; // the same bytes
const std::string kId = "ferrowick";

using DONE = std::function<bool()>;

// Polls the devices and pumps the relays until `done` or `seconds` pass; the devices are
// ticked once a wall second, as the main window does.
bool Until(const std::vector<DEVICE*>& devices, FAKE_CLOCK& clock, const DONE& done, double seconds,
           const std::vector<LOSSY_RELAY*>& relays = {})
{
	return RunUntil(
	    done, seconds,
	    [&] {
		    for(LOSSY_RELAY* r : relays)
			    r->Pump();
		    for(DEVICE* d : devices)
			    d->Poll();
	    },
	    [&] {
		    clock.Advance(1);
		    for(DEVICE* d : devices)
			    d->Tick();
	    });
}

void AimAtDtls(DEVICE& dev, int port, const std::string& key = kKey)
{
	dev.Cfg.IpAdr = "127.0.0.1";
	dev.PortOverride = port;
	dev.Cfg.Tls = true;
	dev.Cfg.PskKey = key;
	dev.Cfg.PskId = kId;
	dev.Cfg.PollingPeriod = 1000;
	dev.Cfg.RespTimeout = 1;
	dev.Cfg.RetryCnt = 0; // resend without end: a lossy link must not take the device offline
	dev.Cfg.LoggingLevel = 4;
}

int Updates(const RECORDING_SHELL& shell, const std::string& source)
{
	int n = 0;
	for(const auto& l : shell.Lines)
		n += l.Source == source && l.Message.rfind("Resource updated - ", 0) == 0;
	return n;
}

struct DtlsInterop : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	TEMP_DIR dir;
	void SetUp() override { InstallDtlsSessions(); }
	void TearDown() override { SetDtlsFactory(nullptr); }
};

struct SERVER_CASE {
	const char* name;
	const char* program;
	std::vector<std::string> options; // `@` stands for an identity file the case writes
	std::string deviceKey;
};

void PrintTo(const SERVER_CASE& c, std::ostream* os)
{
	*os << c.name;
}

class CoapsServers : public DtlsInterop, public ::testing::WithParamInterface<SERVER_CASE> {};

// Resources, status, an observed clock and a command, each over the device's session.
TEST_P(CoapsServers, DeviceTalksCoapOverDtls)
{
	const SERVER_CASE& c = GetParam();
	std::vector<std::string> options = c.options;
	for(std::string& o : options)
		if(o == "@") {
			o = dir.Path() + "/identities";
			// hint,identity,key: the server picks our key by the identity we send.
			std::ofstream(o) << "CoAP," << kId << "," << c.deviceKey << "\n";
		}
	COAPS_SERVER server(c.program, kKey, options);
	ASSERT_TRUE(server.Ok()) << c.program;
	DEVICE dev(clock);
	AimAtDtls(dev, server.DtlsPort(), c.deviceKey);
	DEVICE_CTRL& time = dev.AddCtrl();
	time.Cfg.Node = "/time";
	time.Cfg.UpdatePeriod = -1;
	DEVICE_CTRL& dyn = dev.AddCtrl();
	dyn.Cfg.Node = "/dyn";
	dyn.Cfg.Type = 4;
	dev.Start();
	ASSERT_TRUE(Until(
	    {&dev}, clock, [&] { return !dev.LinkText.empty(); }, 10))
	    << "no resource list";
	EXPECT_EQ(dev.Skt.SessionCount(), 1u);
	std::set<std::string> paths;
	for(const auto& r : dev.Resources)
		paths.insert(r.Path);
	EXPECT_TRUE(paths.count("/time") && paths.count("/async")) << dev.LinkText;
	EXPECT_FALSE(dev.Offline);

	const std::string source = dev.Cfg.Name + " [127.0.0.1]";
	ASSERT_TRUE(Until(
	    {&dev}, clock, [&] { return Updates(shell, source) >= 2; }, 6))
	    << "no notification";
	EXPECT_TRUE(dev.Ctrls[0].ObserveOn);

	dev.SendCommand("on", 1, kCmdManual, 0, 0);
	auto idle = [&] { return dev.InFlightId == -1 && dev.Queue.empty(); };
	ASSERT_TRUE(Until({&dev}, clock, idle, 6));
	dev.QueryStatus(1);
	ASSERT_TRUE(Until({&dev}, clock, idle, 6));
	EXPECT_EQ(dev.Ctrls[1].ValueText, "on") << "the PUT reached the server";
	EXPECT_EQ(dev.Skt.SessionCount(), 1u) << "everything over the one session";
	EXPECT_EQ(dev.Skt.LastAlert, 0);
}

INSTANTIATE_TEST_SUITE_P(Libcoap, CoapsServers,
                         ::testing::Values(SERVER_CASE{"OpenSsl", "coap-server-openssl", {}, kKey},
                                           SERVER_CASE{"GnuTls", "coap-server-gnutls", {}, kKey},
                                           SERVER_CASE{"OpenSslNoHint", "coap-server-openssl", {"-h", ""}, kKey},
                                           SERVER_CASE{
                                               "GnuTlsKeyByIdentity", "coap-server-gnutls", {"-i", "@"}, "anotherKey"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtlsInterop, HandshakeAndRecordWithOpensslServer)
{
	DTLS_S_SERVER server(kKeyHex, kId);
	ASSERT_TRUE(server.Ok());
	DEVICE dev(clock);
	AimAtDtls(dev, server.Port());
	dev.Start();
	ASSERT_TRUE(Until(
	    {&dev}, clock, [&] { return dev.SentCnt > 0; }, 10))
	    << "the handshake did not finish";
	// s_server prints what it reads: the Uri-Path of our resource request.
	ASSERT_TRUE(Until(
	    {&dev}, clock, [&] { return server.Output().find("well-known") != std::string::npos; }, 3))
	    << server.Output();
	EXPECT_EQ(dev.Skt.LastAlert, 0);
}

// Each device talks to its server through a relay that drops the first copy of every
// handshake datagram and then a fifth of everything. Every flight then waits for at least
// one retransmission timeout (RFC 6347 section 4.2.4.1: 1 s, doubling while the loss goes
// on), so each handshake takes some 20 s.
TEST_F(DtlsInterop, HandshakesCompleteThroughALossyLink)
{
	COAPS_SERVER openssl("coap-server-openssl", kKey);
	COAPS_SERVER gnutls("coap-server-gnutls", kKey);
	DTLS_S_SERVER plain(kKeyHex, kId);
	ASSERT_TRUE(openssl.Ok() && gnutls.Ok() && plain.Ok());
	LOSSY_RELAY r1(openssl.DtlsPort(), 0.2, 1), r2(gnutls.DtlsPort(), 0.2, 2), r3(plain.Port(), 0.2, 3);
	DEVICE d1(clock), d2(clock), d3(clock);
	AimAtDtls(d1, r1.Port());
	AimAtDtls(d2, r2.Port());
	AimAtDtls(d3, r3.Port());
	d1.Start();
	d2.Start();
	d3.Start();
	bool done = Until({&d1, &d2, &d3}, clock,
	                  [&] {
		                  return !d1.LinkText.empty() && !d2.LinkText.empty() &&
		                         plain.Output().find("well-known") != std::string::npos;
	                  },
	                  80, {&r1, &r2, &r3});
	EXPECT_TRUE(done) << "resources: " << !d1.LinkText.empty() << !d2.LinkText.empty() << ", s_server read "
	                  << plain.Output();
	for(LOSSY_RELAY* r : {&r1, &r2, &r3})
		EXPECT_GE(r->Dropped(), 4) << "every flight lost once";
	for(DEVICE* d : {&d1, &d2, &d3}) {
		EXPECT_EQ(d->Skt.SessionCount(), 1u);
		EXPECT_FALSE(d->Offline);
	}
}

// Our DTLS listener on 127.0.0.2 (a loopback address that is not the loopback text, so
// OpenAll takes it) and free ports standing for 5683 and 5684.
struct Listener : DtlsInterop {
	NETWORKS filter;
	DEVICE_LIST devices{clock};
	LISTENERS listeners{filter, discovery, devices};
	DISCOVERY discovery{filter, listeners};
	int port = FreeUdpPort("127.0.0.2");
	DEVICE* lamp = nullptr;

	void SetUp() override
	{
		DtlsInterop::SetUp();
		lamp = devices.Add();
		lamp->Cfg.IpAdr = "127.0.0.1";
		lamp->Cfg.Tls = true;
		lamp->Cfg.PskId = "lamp";
		lamp->Cfg.PskKey = "lampKey";
		lamp->Cfg.LoggingLevel = 4;
		DEVICE* other = devices.Add(); // elsewhere, with its own identity
		other->Cfg.IpAdr = "127.0.0.9";
		other->Cfg.Tls = true;
		other->Cfg.PskId = "heater";
		other->Cfg.PskKey = "heaterKey";
		listeners.SetAdapterSource(OneAdapter("127.0.0.2"));
		listeners.BindPortFor(kCoapPort, FreeUdpPort("127.0.0.2"));
		listeners.BindPortFor(kCoapsPort, port);
		listeners.OpenAll();
		ASSERT_EQ(listeners.GetCount(), 2);
		ASSERT_GE(Dtls().Handle, 0) << "bound on a free port";
	}
	LISTENER_SKT& Dtls() { return *listeners.Sockets()[1]; }
};

TEST_F(Listener, ClientsWithAConfiguredIdentityGetThroughOthersDoNot)
{
	struct CASE {
		const char* program;
		const char* identity;
		const char* key;
		bool through; // its request reaches the device
		bool session; // a session is made for it
	} cases[] = {
	    {"coap-client-openssl", "lamp", "lampKey", true, true},
	    {"coap-client-gnutls", "lamp", "lampKey", true, true},
	    {"coap-client-openssl", "stranger", "lampKey", false, false}, // no key for the identity
	    {"coap-client-gnutls", "stranger", "lampKey", false, false},
	    // The identity is known but the key is wrong: its Finished never verifies (RFC 6347
	    // section 4.1.2.7 discards such records), and the session's timer ends it later.
	    {"coap-client-gnutls", "lamp", "wrongKey", false, true},
	};
	int received = 0;
	for(const CASE& c : cases) {
		SCOPED_TRACE(std::string(c.program) + " as " + c.identity + " with " + c.key);
		size_t before = Dtls().SessionCount();
		std::string uri = "coaps://127.0.0.2:" + std::to_string(port) + "/lamp/state";
		// The client speaks from the lamp's CoAP port; a fresh one each time, as the listener
		// still holds the session of the client before.
		int lampPort = FreeUdpPort("127.0.0.1");
		lamp->PortOverride = lampPort;
		// Its input stays open until it is stopped: some clients end at the end of input.
		PEER_PROCESS client(
		    {c.program, "-k", c.key, "-u", c.identity, "-B", "3", "-p", std::to_string(lampPort), "-m", "get", uri},
		    true);
		ASSERT_TRUE(client.Running());
		// The client waits for an answer; once its request is here, it is done with.
		WaitUntil([&] { return lamp->RecvCnt != received; }, std::chrono::seconds(c.through ? 8 : 3),
		          [&] {
			          listeners.Poll();
			          listeners.Tick();
		          },
		          std::chrono::milliseconds(1));
		client.Stop();
		if(c.through)
			received++;
		EXPECT_EQ(lamp->RecvCnt, received) << (c.through ? "the request did not reach the device" : "it got through");
		EXPECT_EQ(Dtls().SessionCount(), before + c.session);
	}
	int decoded = 0;
	for(const auto& l : shell.Lines)
		decoded += l.Source == "127.0.0.1" && l.Type.rfind("Rx ", 0) == 0;
	EXPECT_EQ(decoded, received) << "each request reached the device as a CoAP message";
}

// A ClientHello without a cookie, as anyone can send from a forged address: answered with
// a HelloVerifyRequest and nothing is kept.
TEST_F(Listener, ClientHelloWithoutCookieGetsAHelloVerifyRequestAndNoSession)
{
	std::string hello = {
	    22,     '\xfe', '\xfd', 0,  0, 0, 0, 0, 0, 0, 0, 0,  54, // record: handshake, DTLS 1.2, epoch 0
	    1,      0,      0,      42, 0, 0, 0, 0, 0, 0, 0, 42,     // ClientHello, seq 0, whole
	    '\xfe', '\xfd',                                          // client_version
	};
	hello += std::string(32, '\x5a');                       // random
	hello += std::string{0, 0, 0, 2, '\xc0', '\xa8', 1, 0}; // no session id, no cookie, PSK-AES128-CCM8
	ASSERT_EQ(hello.size(), 13u + 54u);
	SKT forger;
	forger.Datagram = true;
	const std::string to = "127.0.0.2";
	ASSERT_TRUE(forger.SendTo(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size(), &to, port, 0));
	std::uint8_t buf[512];
	int n = 0;
	WaitUntil([&] { return n > 0; }, std::chrono::seconds(2),
	          [&] {
		          listeners.Poll();
		          n = forger.Recv(buf, sizeof buf);
	          },
	          std::chrono::milliseconds(1));
	ASSERT_GT(n, 13);
	EXPECT_EQ(buf[0], 22);
	EXPECT_EQ(buf[13], 3) << "hello_verify_request";
	EXPECT_EQ(Dtls().SessionCount(), 0u);
	EXPECT_EQ(listeners.GetCount(), 2) << "the listener stays";
}

} // namespace
