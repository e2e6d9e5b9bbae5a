// What the client reads out of a ServerHello, and the alerts a malformed one calls for.

#include <string>

#include <gtest/gtest.h>

#include "security/tls/tls_alert.h"
#include "security/tls/tls_server_hello.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

std::string ServerExtension(std::uint32_t type, const std::string& data)
{
	std::string e;
	PutExtension(e, type, data);
	return e;
}

std::string HelloBody(const std::string& extensions, std::size_t sidLength = 32)
{
	std::string b;
	Put16(b, kTls12);
	b += std::string(32, 'r');
	PutVector(b, 1, std::string(sidLength, 's'));
	Put16(b, kTlsAes128GcmSha256);
	Put8(b, 0);
	if(!extensions.empty())
		PutVector(b, 2, extensions);
	return b;
}

int ParseHello(const std::string& body, TLS_SERVER_HELLO& out)
{
	return ParseServerHello(AsBytes(body), out);
}

} // namespace

TEST(TlsServerHello, ReadsTheFieldsAndTheExtensionsTheClientActsOn)
{
	std::string selected;
	Put16(selected, kTls13);
	std::string share = X25519ShareEntry(std::string(32, 'k'));
	std::string psk;
	Put16(psk, 0);
	std::string exts = ServerExtension(kExtSupportedVersions, selected) + ServerExtension(kExtKeyShare, share) +
	                   ServerExtension(kExtPreSharedKey, psk) + ServerExtension(kExtSessionTicket, {}) +
	                   ServerExtension(kExtEncryptThenMac, {}) +
	                   ServerExtension(kExtRenegotiationInfo, std::string(1, '\0'));
	std::string body = HelloBody(exts);
	TLS_SERVER_HELLO h;
	ASSERT_EQ(ParseHello(body, h), 0);
	EXPECT_EQ(h.legacyVersion, kTls12);
	EXPECT_EQ(h.random, std::string(32, 'r'));
	EXPECT_EQ(h.sessionId, std::string(32, 's'));
	EXPECT_EQ(h.suite, kTlsAes128GcmSha256);
	EXPECT_EQ(h.compression, 0u);
	EXPECT_EQ(h.selectedVersion, kTls13);
	EXPECT_EQ(h.keyShare, std::string(32, 'k'));
	EXPECT_TRUE(h.pskSelected);
	EXPECT_TRUE(h.sessionTicket);
	EXPECT_TRUE(h.encryptThenMac);

	// Without extensions nothing of them is set; a PSK index other than 0 selects nothing.
	TLS_SERVER_HELLO bare;
	ASSERT_EQ(ParseHello(HelloBody({}), bare), 0);
	EXPECT_EQ(bare.selectedVersion, 0u);
	EXPECT_TRUE(bare.keyShare.empty());
	EXPECT_FALSE(bare.pskSelected || bare.sessionTicket || bare.encryptThenMac);
	std::string otherPsk;
	Put16(otherPsk, 1);
	TLS_SERVER_HELLO second;
	ASSERT_EQ(ParseHello(HelloBody(ServerExtension(kExtPreSharedKey, otherPsk)), second), 0);
	EXPECT_FALSE(second.pskSelected);
}

TEST(TlsServerHello, MalformedMessagesAndForeignGroupsAreRefused)
{
	std::string otherGroup;
	Put16(otherGroup, 0x0017); // secp256r1
	PutVector(otherGroup, 2, std::string(65, 'p'));
	std::string good = HelloBody({});
	std::string cutExtension = ServerExtension(kExtEncryptThenMac, {});
	cutExtension[3] = 5; // its length runs past the list
	struct CASE {
		const char* name;
		std::string body;
		int alert;
	} cases[] = {
	    {"truncated", good.substr(0, good.size() - 1), kAlertDecodeError},
	    {"empty", {}, kAlertDecodeError},
	    {"session id over 32 bytes", HelloBody({}, 33), kAlertDecodeError},
	    {"bytes after the extensions", HelloBody(ServerExtension(kExtEncryptThenMac, {})) + "x", kAlertDecodeError},
	    {"extension longer than the list", HelloBody(cutExtension), kAlertDecodeError},
	    {"key share of another group", HelloBody(ServerExtension(kExtKeyShare, otherGroup)), kAlertIllegalParameter},
	};
	for(const CASE& c : cases) {
		TLS_SERVER_HELLO h;
		EXPECT_EQ(ParseHello(c.body, h), c.alert) << c.name;
	}
}
