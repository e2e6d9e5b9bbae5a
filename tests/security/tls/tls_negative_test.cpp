// What the engine refuses: scripted server messages, certificates that must not pass,
// tampered records and RSA premasters that must all look alike.

#include <tuple>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/pki/tls_trust.h"
#include "security/tls/tls_alert.h"
#include "security/tls/tls_handshake.h"
#include "security/tls/tls_session_cache.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"
#include "tests/security/tls/tls_fixture.h"
#include "tests/support/fake_clock.h"

// Reaches the engine's internals where a test must put it in one exact state.
class TLS_TEST_ACCESS {
public:
	// Replaces the whole mask, so nothing expected earlier stays allowed. Bit n stands for
	// handshake message type n, as in 1u << TLS_MSG_CERTIFICATE below.
	static void ExpectOnly(TLS& t, std::uint32_t bits) { t.expect_ = bits; }
	// Goes straight to the dispatcher, past the record layer. `msg` must carry its 4-byte
	// handshake header, as Message() builds it; the result is 1 for CONTINUE and 0 for any other
	// step.
	static int Handle(TLS& t, std::uint8_t type, const std::string& msg)
	{
		std::span bytes(reinterpret_cast<const std::uint8_t*>(msg.data()), msg.size());
		return TLS_HANDSHAKE::Dispatch(t, type, bytes) == TLS_STEP::CONTINUE ? 1 : 0;
	}
	static void SetVersion(TLS& t, std::uint32_t v) { t.version_ = v; }
	// The cast is unchecked: `t` must be in accept mode and already hold its handshake object, so
	// call Start first.
	static TLS_SERVER_HANDSHAKE& Server(TLS& t) { return static_cast<TLS_SERVER_HANDSHAKE&>(*t.hs_); }
	static void SetClientVersion(TLS& t, std::uint32_t v) { Server(t).clientVersion_ = v; }
	static std::string DecryptPremaster(TLS& t, const std::string& c) { return Server(t).DecryptPremaster(c); }
};

namespace {

// Frames a plaintext record: type, two version bytes, two length bytes, body. Record(20, kTls12,
// "\x01") gives 14 03 03 00 01 01.
std::string Record(int type, std::uint32_t version, const std::string& body)
{
	std::string r;
	Put8(r, std::uint32_t(type));
	Put16(r, version);
	PutVector(r, 2, body);
	return r;
}

// Adds the TLS handshake header, one type byte and a three-byte length, so body offset 0 lands at
// message offset 4.
std::string Message(int type, const std::string& body)
{
	std::string m;
	Put8(m, std::uint32_t(type));
	PutVector(m, 3, body);
	return m;
}

// `random` goes in without a length, so it must be exactly 32 bytes or all later fields shift. The
// zero after the suite is the null compression method.
std::string ServerHello(std::uint32_t version, const std::string& random, const std::string& sid, std::uint32_t suite,
                        const std::string& ext = {})
{
	std::string b;
	Put16(b, version);
	b += random;
	PutVector(b, 1, sid);
	Put16(b, suite);
	Put8(b, 0);
	// With no extensions the block is left out together with its length field, a form TLS 1.2
	// allows.
	if(!ext.empty())
		PutVector(b, 2, ext);
	return Message(2, b);
}

// A client with no server behind it: the test plays the server by writing bytes into toClient. The
// lines are declared before `tls`, which takes their addresses, and `clock` before `cache`, which
// is built on it.
struct CLIENT {
	MEM_LINE toServer, toClient;
	TEST_TLS tls{TLS_MODE_CONNECT, &toClient, &toServer, false};
	FAKE_CLOCK clock;
	TLS_SESSION_CACHE cache{clock};
	TLS_TRUST_STORE trust = TestTrust();

	CLIENT()
	{
		tls.host = "localhost";
		tls.SetSessionCache(&cache);
		tls.SetTrustStore(&trust);
		EXPECT_TRUE(tls.Start(false));
		// No server has answered yet, so 1 here means that the handshake is still under way, not
		// that it is done.
		EXPECT_EQ(tls.Handshake(), 1); // the ClientHello goes out
	}
	// Feeds server bytes; answers the alert the client sent (0 when none).
	int Feed(const std::string& bytes)
	{
		// The bytes are queued first and the handshake is driven once, so `bytes` must hold the
		// whole scripted answer.
		toClient.bytes.insert(toClient.bytes.end(), bytes.begin(), bytes.end());
		tls.Handshake();
		// 0 says that the client did not fail; it does not say that it connected.
		return tls.GetState() == TLS_STATE_FAILED ? tls.errorCode : 0;
	}
};

} // namespace

// Each row sends one ServerHello to a fresh client. Alert 0 means the hello is accepted; otherwise
// 47 is illegal_parameter, 40 handshake_failure, 70 protocol_version and 50 decode_error.
TEST(TlsNegative, ServerHelloChecks)
{
	std::string random(32, '\x11');
	// RFC 8446 section 4.1.3 puts the marker in the last 8 bytes of the random: 24 + 7 + 1 = 32.
	// The final byte is 1 when a TLS 1.3 server settles for 1.2, and 0 for 1.1 or below.
	std::string downgrade12 = random.substr(0, 24) + "DOWNGRD" + std::string(1, '\x01');
	std::string downgrade11 = random.substr(0, 24) + "DOWNGRD" + std::string(1, '\x00');
	// 0x31 is the character '1', not the byte 1, so this is an ordinary random; a check that
	// compared just the seven letters would wrongly refuse it.
	std::string notMarker = random.substr(0, 24) + "DOWNGRD" + std::string(1, '\x31');
	// TLS 1.3 gives HelloRetryRequest no message type of its own: it is a ServerHello with this
	// fixed random, so the client has to compare the random to recognise it.
	std::string hrr = std::string("\xCF\x21\xAD\x74\xE5\x9A\x61\x11\xBE\x1D\x8C\x02\x1E\x65\xB8\x91"
	                              "\xC2\xA2\x11\x16\x7A\xBB\x8C\x5E\x07\x9E\x09\xE2\xC8\xA8\x33\x9C",
	                              32);
	// The supported_versions extension choosing 0x0304. TLS 1.3 keeps the old version field at 1.2
	// and selects the version here, which is why the rows using it pass kTls12. The explicit
	// length is needed because the literal starts with a zero byte.
	std::string sv13("\x00\x2b\x00\x02\x03\x04", 6);
	struct ROW {
		const char* name;
		std::string hello;
		int alert;
	} rows[] = {
	    {"TLS 1.2 downgrade marker", ServerHello(kTls12, downgrade12, "", kTlsRsaAes128GcmSha256), 47},
	    {"TLS 1.1 downgrade marker", ServerHello(kTls11, downgrade11, "", kTlsRsaAes128CbcSha), 47},
	    {"marker bytes with another last byte pass", ServerHello(kTls12, notMarker, "", kTlsRsaAes128GcmSha256), 0},
	    {"suite not offered", ServerHello(kTls12, random, "", 0xC02F), 47},
	    {"PSK suite without a key", ServerHello(kTls12, random, "", kTlsPskAes128Ccm8), 47},
	    {"TLS 1.3 suite under TLS 1.2", ServerHello(kTls12, random, "", kTlsAes128GcmSha256), 47},
	    {"GCM suite under TLS 1.1", ServerHello(kTls11, random, "", kTlsRsaAes128GcmSha256), 47},
	    {"HelloRetryRequest", ServerHello(kTls12, hrr, "", kTlsAes128GcmSha256, sv13), 40},
	    {"TLS 1.3 without a key share", ServerHello(kTls12, random, "", kTlsAes128GcmSha256, sv13), 40},
	    {"SSL 3.0", ServerHello(0x0300, random, "", kTlsRsaAes128CbcSha), 70},
	    {"truncated", ServerHello(kTls12, random, "", kTlsRsaAes128GcmSha256).substr(0, 30), 50},
	};
	for(ROW& row : rows) {
		SCOPED_TRACE(row.name);
		CLIENT c;
		std::string hello = row.hello;
		// The cut hello is 30 bytes, so the low length byte becomes 30 - 4 = 26 (the two higher
		// ones are already zero). The client then sees a complete message whose body ends 24 bytes
		// into the random, instead of waiting for more data.
		if(row.alert == 50) // the header still claims the full length
			hello[3] = char(hello.size() - 4);
		EXPECT_EQ(c.Feed(Record(22, kTls12, hello)), row.alert);
		// Holds for the accepted row too, since a ServerHello alone never completes a handshake.
		EXPECT_NE(c.tls.GetMode(), TLS_MODE_CONNECTED);
	}
}

// The server echoes a session id that the client never offered and jumps to its
// ChangeCipherSpec: without a full handshake there would be no keys the client trusts.
TEST(TlsNegative, UnsolicitedResumptionIsRefused)
{
	CLIENT c;
	std::string random(32, '\x22');
	std::string sid(32, '\x33');
	// The cache is empty, so the echoed id matches no stored session. Record type 20 is
	// ChangeCipherSpec, sent where the server's Certificate is due.
	std::string bytes = Record(22, kTls12, ServerHello(kTls12, random, sid, kTlsRsaAes128GcmSha256)) +
	                    Record(20, kTls12, std::string("\x01", 1));
	// 10 is unexpected_message.
	EXPECT_EQ(c.Feed(bytes), 10);
	EXPECT_FALSE(c.tls.IsResumed());
}

// Under TLS 1.3 a Finished straight after EncryptedExtensions (no Certificate, no
// CertificateVerify, no PSK) is out of order.
TEST(TlsNegative, Tls13FinishedWithoutCertificate)
{
	CLIENT c;
	// Messages after the TLS 1.3 ServerHello are encrypted, so a scripted server would need real
	// keys. Setting the version and the mask by hand puts the client at the same point without
	// them.
	TLS_TEST_ACCESS::SetVersion(c.tls, kTls13);
	TLS_TEST_ACCESS::ExpectOnly(c.tls, 1u << TLS_MSG_CERTIFICATE | 1u << TLS_MSG_CERTIFICATE_REQUEST);
	EXPECT_EQ(TLS_TEST_ACCESS::Handle(c.tls, TLS_MSG_FINISHED, Message(20, std::string(32, '\0'))), 0);
	// The code tells the cases apart: unexpected_message shows that the order was checked, whereas
	// a Finished judged by its contents would give decrypt_error (51).
	EXPECT_EQ(c.tls.errorCode, 10);
	EXPECT_NE(c.tls.GetMode(), TLS_MODE_CONNECTED);
}

// Full handshakes between two engines in which the client judges the certificate. 45 is
// certificate_expired, also used for the not yet valid row, 42 is bad_certificate and 48 is
// unknown_ca.
TEST(TlsNegative, ServerCertificatesThatMustNotPass)
{
	const TEST_PKI& pki = TestPki();
	struct ROW {
		const char* name;
		std::string cert, key, host;
		int alert;
		// Seconds added to the client's clock alone; 2 * 365 * 86400 moves it on by 63072000
		// seconds while the certificate stays the same.
		std::int64_t clockShift = 0;
	} rows[] = {
	    {"good", pki.serverCertDer, pki.serverKeyDer, "localhost", 0},
	    {"good, by address", pki.serverCertDer, pki.serverKeyDer, "127.0.0.1", 0},
	    {"expired (the client's clock two years on)", pki.serverCertDer, pki.serverKeyDer, "localhost", 45,
	     2 * 365 * 86400},
	    {"not yet valid", pki.serverCertDer, pki.serverKeyDer, "localhost", 45, -2 * 86400},
	    {"issued for another name", pki.otherNameCertDer, pki.serverKeyDer, "localhost", 42},
	    {"wrong host", pki.serverCertDer, pki.serverKeyDer, "evil.example", 42},
	    {"untrusted", pki.untrustedCertDer, pki.untrustedKeyDer, "localhost", 48},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		FAKE_CLOCK clock(SystemClock().UnixNow());
		// A new cache per row matters: a session kept from a good row could be resumed, and
		// resumption skips the certificate.
		TLS_SESSION_CACHE cache(clock);
		TLS_TRUST_STORE trust = TestTrust();
		MEM_LINE toServer, toClient;
		TEST_TLS client(TLS_MODE_CONNECT, &toClient, &toServer, false);
		TEST_TLS server(TLS_MODE_ACCEPT, &toServer, &toClient, false);
		client.host = row.host;
		FAKE_CLOCK clientClock(SystemClock().UnixNow() + row.clockShift);
		client.SetClock(&clientClock);
		client.SetTrustStore(&trust);
		client.SetSessionCache(&cache);
		server.SetSessionCache(&cache);
		server.certificate = row.cert;
		server.privateKey = row.key;
		ASSERT_TRUE(client.Start(false) && server.Start(false));
		bool ok = PumpHandshake(client, server);
		EXPECT_EQ(ok, row.alert == 0);
		// The client's code is the one compared, because the client is the side that refuses.
		EXPECT_EQ(client.errorCode, row.alert) << client.errorText;
	}
}

TEST(TlsNegative, HostNameMatching)
{
	CERTIFICATE cert;
	// A wildcard stands for exactly one label: "a" fits, "a.b" is two and "example.com" leaves
	// none. Case is ignored.
	cert.dnsNames = {"*.example.com", "exact.test"};
	cert.subject.commonName = "cn.test";
	EXPECT_TRUE(HostMatches(cert, "a.example.com"));
	EXPECT_TRUE(HostMatches(cert, "A.EXAMPLE.com"));
	EXPECT_FALSE(HostMatches(cert, "a.b.example.com"));
	EXPECT_FALSE(HostMatches(cert, "example.com"));
	EXPECT_TRUE(HostMatches(cert, "exact.test"));
	EXPECT_FALSE(HostMatches(cert, "cn.test")); // subjectAltName wins over the common name
	// One label would fit here, yet a wildcard directly under a top-level name is refused.
	cert.dnsNames = {"*.com"};
	EXPECT_FALSE(HostMatches(cert, "example.com"));
	// The common name counts once there are no DNS names left.
	cert.dnsNames.clear();
	EXPECT_TRUE(HostMatches(cert, "cn.test"));
}

// Every byte of a protected record matters: a flipped bit in the header, the nonce part,
// the ciphertext or the tag fails the record; over TLS with bad_record_mac, over DTLS the
// record is dropped and the session goes on.
TEST(TlsNegative, TamperedRecords)
{
	for(bool dtls : {false, true}) {
		// In the 13-byte DTLS 1.2 header, byte 1 lies in the version, 4 in the epoch and 8 in the
		// sequence number; the later offsets fall behind it.
		for(std::size_t at : {1u, 4u, 8u, 20u, 30u, 40u}) {
			SCOPED_TRACE(testing::Message() << (dtls ? "DTLS" : "TLS") << " byte " << at);
			FAKE_CLOCK clock(SystemClock().UnixNow());
			TLS_SESSION_CACHE cache(clock);
			TLS_TRUST_STORE trust = TestTrust();
			MEM_LINE toServer, toClient;
			TEST_TLS client(TLS_MODE_CONNECT, &toClient, &toServer, dtls);
			TEST_TLS server(TLS_MODE_ACCEPT, &toServer, &toClient, dtls);
			client.host = "localhost";
			client.SetTrustStore(&trust);
			client.SetSessionCache(&cache);
			server.SetSessionCache(&cache);
			server.certificate = TestPki().serverCertDer;
			server.privateKey = TestPki().serverKeyDer;
			ASSERT_TRUE(client.Start(dtls) && server.Start(dtls));
			ASSERT_TRUE(PumpHandshake(client, server));
			std::string msg(24, 'm');
			ASSERT_GT(client.WriteRecord(msg.data(), int(msg.size()), 23, true), 0);
			if(dtls) {
				// The handshake's datagrams have all been consumed, so the one left is the record
				// just written.
				ASSERT_EQ(toServer.datagrams.size(), 1u);
				std::string& d = toServer.datagrams.back();
				if(at < d.size())
					d[at] = char(d[at] ^ 0x01);
				// The empty result shows that nothing of the damaged record was delivered, and the
				// state check that dropping it was not fatal.
				EXPECT_EQ(server.ReadExactly(1, 50), "");
				EXPECT_NE(server.GetState(), TLS_STATE_FAILED);
				// The next good record still arrives.
				ASSERT_GT(client.WriteRecord("ok", 2, 23, true), 0);
				EXPECT_EQ(server.ReadExactly(2, 50), "ok");
			}
			else {
				// Finds the last record by counting back: 5 header bytes, 24 of payload, 1 inner
				// content type and a 16-byte tag make 46. Offset 4 is then the low length byte (41
				// becomes 40), 8 and 20 are ciphertext, 30 and 40 are in the tag. Changing the
				// message size means changing the 24 here.
				std::size_t start = toServer.bytes.size() - (5 + 24 + 1 + 16);
				toServer.bytes[start + at] ^= 0x01;
				toServer.closed = true; // a length made longer must not wait for ever
				char buf[64];
				EXPECT_EQ(server.Read(buf, sizeof buf), -1);
				EXPECT_EQ(server.GetState(), TLS_STATE_FAILED);
				// 20 is bad_record_mac and 22 record_overflow; either is accepted.
				EXPECT_TRUE(server.errorCode == 20 || server.errorCode == 22) << server.errorCode;
			}
		}
	}
}

// RFC 5246 section 7.4.7.1: the server's answer to a bad RSA premaster is a random
// premaster, never an alert or anything else that tells the cases apart.
TEST(TlsNegative, RsaPremasterCasesLookAlike)
{
	const TEST_PKI& pki = TestPki();
	RSA_PRIVATE_KEY key;
	ASSERT_TRUE(key.Load(pki.serverKeyDer, nullptr));
	std::size_t k = key.ModulusBytes();
	// DER puts a zero byte before a modulus whose top bit is set; the search drops it so that `n`
	// starts at its first significant byte.
	std::string n = key.n.substr(key.n.find_first_not_of('\0'));
	// Raw RSA without padding, so the blocks below can be malformed at will.
	auto encrypt = [&](const std::string& em) { return RsaPublicOp(n, std::uint32_t(key.e), em); };
	std::string premaster = std::string("\x03\x03", 2) + std::string(46, '\x5a');
	// PKCS #1 v1.5 block: 00 02, nonzero padding, 00, premaster. With k = 256 the padding is 205
	// bytes, the separator sits at 207 (k - 49) and the premaster starts at 208 (k - 48).
	std::string good = std::string("\x00\x02", 2) + std::string(k - 3 - 48, '\x7f') + std::string(1, '\0') + premaster;
	std::string wrongVersion = good;
	// The premaster now starts 02 03 instead of the client's 03 03.
	wrongVersion[k - 48] = 0x02;
	std::string wrongType = good;
	// Type 1 is the padding of signatures, not of encryption.
	wrongType[1] = 0x01;
	std::string noSeparator = good;
	// No zero byte is left after the leading one, so the padding never ends.
	noSeparator[k - 49] = 0x01;
	std::string shortPremaster = good;
	// The first zero after the type ends the padding, so the old separator becomes the first
	// premaster byte.
	shortPremaster[k - 50] = 0; // the premaster would be 49 bytes

	MEM_LINE a, b;
	TEST_TLS server(TLS_MODE_ACCEPT, &a, &b, false);
	server.privateKey = pki.serverKeyDer;
	ASSERT_TRUE(server.Start(false));
	// No ClientHello was received, so the version the premaster must repeat is set by hand.
	TLS_TEST_ACCESS::SetClientVersion(server, kTls12);
	EXPECT_EQ(TLS_TEST_ACCESS::DecryptPremaster(server, encrypt(good)), premaster);
	// The last three were never encrypted: a full-size block of arbitrary bytes, one that is a
	// byte short of the modulus, and an empty one.
	for(const std::string& bad :
	    {encrypt(wrongVersion), encrypt(wrongType), encrypt(noSeparator), encrypt(shortPremaster),
	     std::string(k, '\x01'), std::string(k - 1, '\x01'), std::string()}) {
		std::string first = TLS_TEST_ACCESS::DecryptPremaster(server, bad);
		std::string second = TLS_TEST_ACCESS::DecryptPremaster(server, bad);
		EXPECT_EQ(first.size(), 48u);
		EXPECT_NE(first, second); // fresh random each time
		EXPECT_NE(first, premaster);
		// No error may surface here; with a random premaster the handshake fails later, at
		// Finished, as it would for any wrong key.
		EXPECT_EQ(server.errorCode, 0);
	}
}

TEST(TlsAlert, TextsAndCloseNotify)
{
	EXPECT_EQ(TlsAlertText(109), "Missing Extention");
	EXPECT_EQ(TlsAlertText(115), "Unknown PSK Identity");
	EXPECT_EQ(TlsAlertText(7), "Unknown error code");
	// After close_notify nothing more is sent.
	MEM_LINE a, b;
	TEST_TLS t(TLS_MODE_CONNECT, &a, &b, false);
	ASSERT_TRUE(t.Start(false));
	// No handshake has run, so there are no keys and the alert goes out in the clear. The expected
	// string needs its explicit length of 7 because it contains zero bytes.
	t.Close();
	ASSERT_FALSE(t.sent.empty());
	EXPECT_EQ(t.sent.back(), std::string("\x15\x03\x01\x00\x02\x01\x00", 7)); // plaintext warning close_notify
	EXPECT_EQ(t.WriteRecord("x", 1, 23, true), -1);
}

// RFC 6347 section 4.2.3: handshake fragments are placed by their offset; duplicates and
// reordering (normal under loss) still give the message once it is covered.
TEST(TlsDtls, FragmentsOutOfOrderAndDuplicated)
{
	MEM_LINE toServer, toClient;
	TEST_TLS client(TLS_MODE_CONNECT, &toClient, &toServer, true);
	client.SetPsk("secret psh", "device-1");
	ASSERT_TRUE(client.Start(true));
	ASSERT_EQ(client.Handshake(), 1);
	ASSERT_EQ(toServer.datagrams.size(), 1u);
	// Drops the 13-byte record header; the next 12 bytes are the DTLS handshake header, which is
	// cut off to get the body.
	std::string hello = toServer.datagrams.front().substr(13); // one whole ClientHello message
	toServer.datagrams.clear();
	std::string body = hello.substr(12);
	std::size_t third = body.size() / 3;
	auto fragment = [&](std::size_t offset, std::size_t length, int seq) {
		// Keeps the type, the total length and the message sequence, which must be equal in all
		// fragments of one message; offset and fragment length are then written anew.
		std::string m = hello.substr(0, 6);
		Put24(m, std::uint32_t(offset));
		Put24(m, std::uint32_t(length));
		m += body.substr(offset, length);
		// Type, version, epoch and the upper four bytes of the six-byte record sequence; Put16
		// supplies the lower two. Distinct numbers keep replay detection from dropping a fragment
		// before reassembly sees it.
		std::string r("\x16\xfe\xff\x00\x00\x00\x00\x00\x00", 9);
		Put16(r, std::uint32_t(seq));
		PutVector(r, 2, m);
		return r;
	};
	// For a 152-byte body `third` is 50: bytes 100-151 come first, then 0-54 twice, then 50-99.
	// Bytes 50-54 overlap, and the gap closes with the last fragment. The first length takes up
	// the remainder of the division.
	for(auto [offset, length, seq] : {std::tuple<std::size_t, std::size_t, int>{2 * third, body.size() - 2 * third, 0},
	                                  {0, third + 5, 1},
	                                  {0, third + 5, 2},
	                                  {third, third, 3}})
		toServer.datagrams.push_back(fragment(offset, length, seq));
	TEST_TLS server(TLS_MODE_ACCEPT, &toServer, &toClient, true);
	server.SetPsk("secret psh", "device-1");
	ASSERT_TRUE(server.Start(true));
	server.Handshake();
	EXPECT_EQ(server.GetState(), TLS_STATE_HELLO);
	EXPECT_EQ(server.GetSuite(), kTlsPskAes128Ccm8);
	EXPECT_FALSE(toClient.datagrams.empty()); // the server's flight went out once
	// A second copy of a fragment after the message was handled changes nothing.
	std::size_t flight = toClient.datagrams.size();
	// Sequence 9 is unused so far, so the copy is a fresh record carrying old handshake data, not
	// a replayed record.
	toServer.datagrams.push_back(fragment(0, third, 9));
	server.Handshake();
	EXPECT_EQ(toClient.datagrams.size(), flight);
	EXPECT_NE(server.GetState(), TLS_STATE_FAILED);
}
