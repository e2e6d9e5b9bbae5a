// What the server reads out of a ClientHello and the version it chooses from it.

#include <string>

#include <gtest/gtest.h>

#include "security/tls/tls_alert.h"
#include "security/tls/tls_client_hello.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

std::string Extension(std::uint32_t type, const std::string& data)
{
	std::string e;
	PutExtension(e, type, data);
	return e;
}

// Builds a ClientHello body without the handshake header: version, 32 random bytes, session id,
// cookie for DTLS only, suites, compression, extensions. An empty `extensions` leaves the whole
// block out, its length field included, which is how the tests make a hello without extensions.
std::string Hello(std::uint32_t legacy, const std::string& extensions, bool dtls = false)
{
	std::string b;
	Put16(b, legacy);
	b += std::string(32, 'r');
	PutVector(b, 1, "sid");
	if(dtls)
		PutVector(b, 1, "cookie");
	std::string suites;
	Put16(suites, kTlsAes128GcmSha256);
	Put16(suites, kTlsEmptyRenegotiationInfoScsv);
	PutVector(b, 2, suites);
	// One compression method, null. The string is built with a count because a literal would end
	// at its zero byte.
	PutVector(b, 1, std::string(1, '\0'));
	if(!extensions.empty())
		PutVector(b, 2, extensions);
	return b;
}

// The list carries a one-byte length of its own inside the extension data: two versions give the
// byte 4 followed by four bytes, in the order given.
std::string Versions(std::initializer_list<std::uint32_t> versions)
{
	std::string list;
	for(std::uint32_t v : versions)
		Put16(list, v);
	std::string data;
	PutVector(data, 1, list);
	return Extension(kExtSupportedVersions, data);
}

int Parse(const std::string& body, TLS_CLIENT_HELLO& out, bool dtls = false)
{
	return ParseClientHello(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), dtls, out);
}

} // namespace

TEST(TlsClientHello, ParsesWhatTheServerUses)
{
	// Each share is a group, a two-byte length and the key, so the first takes 2 + 2 + 65 = 69
	// bytes. The parser has to step over exactly these to find the x25519 share behind it.
	std::string share;
	Put16(share, 0x0017); // secp256r1 is passed over
	PutVector(share, 2, std::string(65, 'p'));
	Put16(share, kGroupX25519);
	PutVector(share, 2, std::string(32, 'x'));
	std::string shares;
	PutVector(shares, 2, share);
	std::string algs;
	Put16(algs, kSigRsaPssRsaeSha256);
	std::string sigs;
	PutVector(sigs, 2, algs);
	std::string body = Hello(kTls12, Versions({kTls13, kTls12}) + Extension(kExtSignatureAlgorithms, sigs) +
	                                     Extension(kExtKeyShare, shares) + Extension(kExtEncryptThenMac, {}) +
	                                     Extension(kExtPskKeyExchangeModes, std::string("\x01\x01", 2)));
	TLS_CLIENT_HELLO h;
	ASSERT_EQ(Parse(body, h), 0);
	EXPECT_EQ(h.legacyVersion, kTls12);
	EXPECT_EQ(h.sessionId, "sid");
	EXPECT_EQ(h.suites, (std::vector<std::uint32_t>{kTlsAes128GcmSha256, kTlsEmptyRenegotiationInfoScsv}));
	// This comes from the SCSV in the suite list, since the hello has no renegotiation_info
	// extension.
	EXPECT_TRUE(h.secureRenegotiation);
	EXPECT_EQ(h.versions, (std::vector<std::uint32_t>{kTls13, kTls12}));
	EXPECT_TRUE(h.sigAlgsSeen);
	EXPECT_EQ(h.sigAlgs, std::vector<std::uint32_t>{kSigRsaPssRsaeSha256});
	EXPECT_EQ(h.x25519Share, std::string(32, 'x'));
	EXPECT_TRUE(h.encryptThenMac);
	EXPECT_TRUE(h.pskDheKe);
	EXPECT_FALSE(h.pskNotLast);

	std::string dtlsBody = Hello(kDtls12, {}, true);
	TLS_CLIENT_HELLO d;
	ASSERT_EQ(Parse(dtlsBody, d, true), 0);
	EXPECT_EQ(d.cookie, "cookie");
}

TEST(TlsClientHello, MalformedMessagesAreDecodeErrors)
{
	std::string good = Hello(kTls12, Versions({kTls12}));
	// Each body breaks a different length rule. In the third row the outer length is right at 6
	// bytes, but the extension inside claims 9 bytes and has 2, so only the inner check can catch
	// it. Strings with zero bytes need their explicit size.
	struct CASE {
		const char* what;
		std::string body;
	} cases[] = {
	    {"cut short", good.substr(0, good.size() - 1)},
	    {"trailing byte", good + "x"},
	    {"extension longer than its list", Hello(kTls12, std::string("\x00\x2b\x00\x09\x02\x03", 6))},
	    {"no random", std::string("\x03\x03", 2)},
	};
	for(const CASE& c : cases) {
		TLS_CLIENT_HELLO h;
		EXPECT_EQ(Parse(c.body, h), kAlertDecodeError) << c.what;
	}
	// A pre_shared_key before another extension parses; refusing it is the caller's.
	std::string pskFirst = Hello(kTls12, Extension(kExtPreSharedKey, "psk") + Versions({kTls13}));
	TLS_CLIENT_HELLO h;
	ASSERT_EQ(Parse(pskFirst, h), 0);
	EXPECT_TRUE(h.pskNotLast);
	EXPECT_EQ(h.pskExtension, "psk");
}

TEST(TlsClientHello, VersionChoice)
{
	// A chosen version of 0 means none is acceptable. When supported_versions is present it
	// decides alone: "no version in common" gives 0 although its legacy version is TLS 1.2. DTLS
	// numbers fall as versions rise (1.2 is 0xfefd, 1.0 is 0xfeff), so a plain numeric maximum
	// would pick the older one.
	struct CASE {
		const char* what;
		bool dtls;
		std::uint32_t legacy;
		std::string extensions;
		std::uint32_t chosen;
	} cases[] = {
	    {"TLS 1.2 by legacy version", false, kTls12, {}, kTls12},
	    {"a newer legacy version is capped at 1.2", false, 0x0305, {}, kTls12},
	    {"TLS 1.0 by legacy version", false, kTls10, {}, kTls10},
	    {"SSL 3.0 is refused", false, 0x0300, {}, 0},
	    {"not a TLS version", false, 0x0403, {}, 0},
	    {"the highest supported version", false, kTls12, Versions({kTls11, kTls13, kTls12}), kTls13},
	    {"unknown versions are passed over", false, kTls12, Versions({0x0305, 0x7f1c, kTls11}), kTls11},
	    {"no version in common", false, kTls12, Versions({0x0305}), 0},
	    {"DTLS 1.2 by legacy version", true, kDtls12, {}, kDtls12},
	    {"DTLS 1.0 by legacy version", true, kDtls10, {}, kDtls10},
	    {"DTLS 1.2 from the list", true, kDtls12, Versions({kDtls13, kDtls12, kDtls10}), kDtls12},
	    {"DTLS 1.0 from the list", true, kDtls12, Versions({kDtls13, kDtls10}), kDtls10},
	    {"DTLS 1.3 alone", true, kDtls12, Versions({kDtls13}), 0},
	    {"a TLS version over DTLS", true, kTls12, {}, 0},
	};
	for(const CASE& c : cases) {
		std::string body = Hello(c.legacy, c.extensions, c.dtls);
		TLS_CLIENT_HELLO h;
		// Parsing must succeed even in the rows that end in 0, because refusing a version is left
		// to ChooseServerVersion.
		ASSERT_EQ(Parse(body, h, c.dtls), 0) << c.what;
		EXPECT_EQ(ChooseServerVersion(h, c.dtls), c.chosen) << c.what;
	}
}
