// The padding and MAC check of a decrypted MAC-then-encrypt CBC record: every way a record
// can be wrong fails alike, and the MAC is computed for bad paddings too.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "security/crypto/hmac.h"
#include "security/tls/tls_cbc.h"

namespace {

const std::string kMacKey(32, 'K');

void Mac(std::size_t macLength, std::uint8_t* out, const std::uint8_t* data, std::size_t length)
{
	if(macLength == kSha1Len)
		HmacSha1(out, data, std::uint32_t(length), kMacKey.data(), std::uint32_t(kMacKey.size()));
	else
		HmacSha256(out, data, std::uint32_t(length), kMacKey.data(), std::uint32_t(kMacKey.size()));
}

// content || MAC || padLength + 1 bytes of value padLength.
std::string CbcRecord(const std::string& content, std::size_t macLength, std::size_t padLength)
{
	std::string r = content;
	std::uint8_t mac[kSha256Len];
	Mac(macLength, mac, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
	r.append(reinterpret_cast<const char*>(mac), macLength);
	r.append(padLength + 1, char(padLength));
	return r;
}

struct CHECK {
	int result;
	std::vector<std::size_t> macLengths; // the content lengths the MAC was asked for
};

CHECK Check(const std::string& record, std::size_t macLength)
{
	CHECK c;
	const auto* d = reinterpret_cast<const std::uint8_t*>(record.data());
	c.result = TlsCbcCheckPaddingAndMac(d, record.size(), macLength, [&](std::uint8_t* out, std::size_t n) {
		c.macLengths.push_back(n);
		Mac(macLength, out, d, n);
	});
	return c;
}

// Content of a length that fills whole blocks with the MAC and padding.
std::string Content(std::size_t macLength, std::size_t padLength, std::size_t blocks = 2)
{
	std::size_t used = (macLength + padLength + 1) % 16;
	std::size_t n = blocks * 16 + (used == 0 ? 0 : 16 - used);
	std::string s(n, '\0');
	for(std::size_t i = 0; i < n; i++)
		s[i] = char('a' + i % 26);
	return s;
}

} // namespace

TEST(TlsCbcCheck, GoodRecordsAnswerTheirContentLength)
{
	struct CASE {
		const char* what;
		std::size_t macLength;
		std::size_t padLength;
	} cases[] = {
	    {"minimal padding, SHA-256", kSha256Len, 0}, {"minimal padding, SHA-1", kSha1Len, 0},
	    {"one block of padding", kSha256Len, 15},    {"maximal padding, SHA-256", kSha256Len, 255},
	    {"maximal padding, SHA-1", kSha1Len, 255},
	};
	for(const CASE& c : cases) {
		std::string content = Content(c.macLength, c.padLength);
		std::string record = CbcRecord(content, c.macLength, c.padLength);
		ASSERT_EQ(record.size() % 16, 0u) << c.what;
		CHECK got = Check(record, c.macLength);
		EXPECT_EQ(got.result, int(content.size())) << c.what;
		EXPECT_EQ(got.macLengths, std::vector<std::size_t>{content.size()}) << c.what;
	}
	// A record of nothing but MAC and padding holds empty content.
	std::string empty = CbcRecord({}, kSha1Len, 11);
	EXPECT_EQ(Check(empty, kSha1Len).result, 0);
}

TEST(TlsCbcCheck, EveryWrongPaddingByteFailsAndTheMacIsStillComputed)
{
	for(std::size_t padLength : {0u, 7u, 255u}) {
		std::string content = Content(kSha256Len, padLength);
		std::string good = CbcRecord(content, kSha256Len, padLength);
		for(std::size_t i = 0; i <= padLength; i++) {
			std::string bad = good;
			bad[bad.size() - 1 - i] ^= 0x01;
			CHECK got = Check(bad, kSha256Len);
			EXPECT_EQ(got.result, -1) << "pad " << padLength << " byte " << i;
			// A bad padding counts as none: the MAC is taken over all but the last byte and MAC.
			ASSERT_EQ(got.macLengths.size(), 1u);
			if(i > 0) {
				EXPECT_EQ(got.macLengths[0], bad.size() - 1 - kSha256Len) << "pad " << padLength << " byte " << i;
			}
		}
	}
}

TEST(TlsCbcCheck, WrongPaddingLengthsFail)
{
	struct CASE {
		const char* what;
		std::size_t padLength;
		int claimed; // the padding length byte as sent
	} cases[] = {
	    {"claims less than the padding", 7, 3},
	    {"claims more than the padding", 7, 11},
	    {"claims more than the record holds", 7, 200},
	    {"claims the whole record", 15, 255},
	};
	for(const CASE& c : cases) {
		std::string record = CbcRecord(Content(kSha256Len, c.padLength), kSha256Len, c.padLength);
		record.back() = char(c.claimed);
		EXPECT_EQ(Check(record, kSha256Len).result, -1) << c.what;
	}
}

TEST(TlsCbcCheck, WrongMacOrContentFails)
{
	std::string content = Content(kSha256Len, 4);
	std::string good = CbcRecord(content, kSha256Len, 4);
	ASSERT_EQ(Check(good, kSha256Len).result, int(content.size()));
	for(std::size_t at : {std::size_t(0), content.size() - 1, content.size(), content.size() + kSha256Len - 1}) {
		std::string bad = good;
		bad[at] ^= 0x80;
		EXPECT_EQ(Check(bad, kSha256Len).result, -1) << "byte " << at;
	}
	// The MAC of another key.
	std::string other = good;
	other.replace(content.size(), kSha256Len, kSha256Len, 'x');
	EXPECT_EQ(Check(other, kSha256Len).result, -1);
}

TEST(TlsCbcCheck, RecordsTooShortOrNotInBlocksFail)
{
	struct CASE {
		const char* what;
		std::size_t length;
		std::size_t macLength;
	} cases[] = {
	    {"empty", 0, kSha1Len},
	    {"shorter than the MAC", 16, kSha256Len},
	    {"the MAC but no padding length", 32, kSha256Len},
	    {"not whole blocks", 47, kSha256Len},
	    {"a MAC longer than any", 96, 65},
	};
	for(const CASE& c : cases) {
		std::string record(c.length, '\0');
		CHECK got = Check(record, c.macLength);
		EXPECT_EQ(got.result, -1) << c.what;
		EXPECT_TRUE(got.macLengths.empty()) << c.what;
	}
}
