// DER readers on bounded input and the minimal-form writers.

#include "security/pki/der.h"

#include <gtest/gtest.h>

#include "tests/support/test_hex.h"

namespace {

// Bytes in their own allocation, so that a read past the end is caught by the sanitizer.
struct INPUT {
	std::vector<std::uint8_t> bytes;
	explicit INPUT(const char* hex) : bytes(HexBytes(hex)) {}
	DER_POS Begin() const { return bytes.data(); }
	DER_POS End() const { return bytes.data() + bytes.size(); }
};

std::vector<std::uint8_t> Bytes(const std::string& s)
{
	return std::vector<std::uint8_t>(s.begin(), s.end());
}

} // namespace

TEST(Der, ReadLengthForms)
{
	// The length must fit the bytes that follow it, so a row with ok set also carries its content.
	// consumed counts the length field alone: in "82 0003 aabbcc" the 0x82 announces two length
	// bytes, which gives 3 consumed and a length of 3.
	struct ROW {
		const char* hex;
		bool ok;
		std::uint32_t length;
		std::size_t consumed;
	} rows[] = {
	    {"05 0000000000", true, 5, 1},
	    {"81 80", false, 0, 0}, // 128 content bytes announced, none there
	    {"00", true, 0, 1},
	    {"80", false, 0, 0},               // indefinite form
	    {"85 0000000001 00", false, 0, 0}, // more than four length bytes
	    {"82 01", false, 0, 0},            // length bytes cut off
	    {"", false, 0, 0},
	    {"84 ffffffff", false, 0, 0}, // past the end
	    {"82 0003 aabbcc", true, 3, 3},
	};
	for(const auto& r : rows) {
		INPUT in(r.hex);
		std::uint32_t len = 99;
		DER_POS p = DerReadLength(in.Begin(), in.End(), len);
		EXPECT_EQ(p != nullptr, r.ok) << r.hex;
		// A refused row promises nothing about len, so only the null result is checked there.
		if(r.ok) {
			EXPECT_EQ(len, r.length) << r.hex;
			EXPECT_EQ(static_cast<std::size_t>(p - in.Begin()), r.consumed) << r.hex;
		}
	}
	// 0x81 0x80 with its 128 bytes present.
	std::vector<std::uint8_t> long128 = {0x81, 0x80};
	// 2 length bytes plus 128 of content; the same two bytes alone are refused in the table above.
	long128.resize(130, 0);
	std::uint32_t len;
	EXPECT_EQ(DerReadLength(long128.data(), long128.data() + long128.size(), len), long128.data() + 2);
	EXPECT_EQ(len, 128u);
}

TEST(Der, ReadIntegersAndStringsWithBudgets)
{
	// No tag here: the integer readers start at the length byte, and the content 01 00 is 256.
	INPUT in("02 0100");
	std::int32_t v;
	EXPECT_EQ(DerReadInt(in.Begin(), in.End(), v, 10), in.End());
	EXPECT_EQ(v, 256);
	// A budget of 1 stops after the first content byte, so v is 0x01 alone.
	DER_POS p = DerReadInt(in.Begin(), in.End(), v, 1);
	EXPECT_EQ(v, 1);
	EXPECT_EQ(p, in.Begin() + 2); // inside the content, at the 0x00

	// Nine content bytes for a 64-bit result: the leading 01 is shifted out and the low eight
	// remain.
	INPUT nine("09 010203040506070809");
	std::uint64_t u;
	EXPECT_EQ(DerReadUInt64(nine.Begin(), nine.End(), u), nine.End());
	EXPECT_EQ(u, 0x0203040506070809u);

	INPUT ten("0a 00112233445566778899");
	// The budget counts content bytes, not the length byte: 1 + 3 puts the position at offset 4.
	// With a null string the bytes are passed over without being stored.
	std::int32_t budget = 3;
	p = DerReadString(ten.Begin(), ten.End(), nullptr, &budget);
	EXPECT_EQ(budget, 0);
	EXPECT_EQ(p, ten.Begin() + 4);
	std::string s;
	EXPECT_EQ(DerReadString(ten.Begin(), ten.End(), &s), ten.End());
	EXPECT_EQ(s.size(), 10u);
	INPUT cut("0a 0011");
	EXPECT_EQ(DerReadString(cut.Begin(), cut.End(), &s), nullptr);
}

TEST(Der, ReadValueByTag)
{
	bool b = false;
	std::string text, oid;
	std::int32_t i;
	// Unlike the readers above, DerReadValue starts at the tag, which selects the target to fill.
	INPUT boolean("01 01 ff");
	EXPECT_EQ(DerReadValue(boolean.Begin(), boolean.End(), {.boolean = &b}), boolean.End());
	EXPECT_TRUE(b);
	INPUT id("06 03 550403");
	(void)DerReadValue(id.Begin(), id.End(), {.identifier = &oid});
	(void)DerReadValue(id.Begin(), id.End(), {.identifier = &oid});
	EXPECT_EQ(oid, std::string("\x55\x04\x03\x55\x04\x03")); // identifiers accumulate
	INPUT utf8("0c 02 6162");
	(void)DerReadValue(utf8.Begin(), utf8.End(), {.text = &text});
	EXPECT_EQ(text, "ab");
	INPUT integer("02 02 0102");
	(void)DerReadValue(integer.Begin(), integer.End(), {.integer = &i});
	EXPECT_EQ(i, 0x102);
	INPUT cut("0c 05 6162");
	EXPECT_EQ(DerReadValue(cut.Begin(), cut.End(), {.text = &text}), nullptr);
}

TEST(Der, WritersUseMinimalForms)
{
	struct ROW {
		std::size_t contentLength;
		const char* lengthHex;
	} rows[] = {{0, "00"},       {127, "7f"},     {128, "8180"},     {255, "81ff"},
	            {256, "820100"}, {300, "82012c"}, {65535, "82ffff"}, {70000, "83011170"}};
	for(const auto& r : rows) {
		// The T takes the place of a tag at index 0; the length goes in at index 1, between it and
		// the content.
		std::string der = "T" + std::string(r.contentLength, 'x');
		DerInsertLength(1, der);
		std::vector<std::uint8_t> expect = HexBytes(r.lengthHex);
		EXPECT_EQ(
		    std::vector<std::uint8_t>(der.begin() + 1, der.begin() + 1 + static_cast<std::ptrdiff_t>(expect.size())),
		    expect)
		    << r.contentLength;
		// For 300 bytes of content: 1 + 3 + 300 = 304.
		EXPECT_EQ(der.size(), 1 + expect.size() + r.contentLength);
	}

	// 128 is 0x80, whose top bit would make it negative, so a 00 goes in front; 127 needs none.
	struct INT_ROW {
		std::uint64_t value;
		const char* hex;
	} ints[] = {{0, "020100"},
	            {65537, "0203010001"},
	            {128, "02020080"},
	            {127, "02017f"},
	            {0xFFFFFFFFFFFFFFFF, "020900ffffffffffffffff"}};
	for(const auto& r : ints) {
		std::string der;
		DerWriteInteger(der, r.value);
		EXPECT_BYTES_EQ(HexBytes(r.hex), Bytes(der));
	}
	std::string der;
	// The size is passed because the literal begins with NUL bytes. One of the two zeros stays,
	// since 0x80 has its top bit set.
	DerWriteUnsigned(der, std::string("\x00\x00\x80\x01", 4));
	EXPECT_BYTES_EQ(HexBytes("0203008001"), Bytes(der));
	der.clear();
	// An empty magnitude is written as zero, with one content byte.
	DerWriteUnsigned(der, "");
	EXPECT_BYTES_EQ(HexBytes("020100"), Bytes(der));

	der.clear();
	DER_TIME t;
	t.year = 2031;
	t.month = 3;
	t.day = 5;
	t.hour = 7;
	t.minute = 8;
	t.second = 9;
	DerWriteUtcTime(der, t, 'Z');
	// 0x0d is the 13 characters that follow, with the year cut to 31. The literals are kept apart
	// because the \x0d escape would otherwise swallow the digits after it.
	EXPECT_EQ(der, std::string("\x17\x0d") + "310305070809Z");
}

TEST(Der, TimeAndOidConversions)
{
	// The epoch, 2000-02-29, the start of 2050, and the last seconds of 2099 and 9999; the last
	// three do not fit in 32 bits.
	for(std::int64_t s : {0ll, 951782400ll, 2524608000ll, 4102444799ll, 253402300799ll}) {
		DER_TIME t = DER_TIME::FromUnix(s);
		EXPECT_EQ(t.UnixSeconds(), s);
	}
	DER_TIME leap = DER_TIME::FromUnix(951782400); // 2000-02-29
	EXPECT_EQ(leap.year, 2000);
	EXPECT_EQ(leap.month, 2);
	EXPECT_EQ(leap.day, 29);
	// The first two arcs share one byte, 1 * 40 + 2 = 0x2a; 840 is 6 * 128 + 72, hence 86 48.
	EXPECT_BYTES_EQ(HexBytes("2a864886f70d010101"), Bytes(DerEncodeOid("1.2.840.113549.1.1.1")));
	EXPECT_EQ(DerDecodeOid(DerEncodeOid("2.16.840.1.101.3.4.2.1")), "2.16.840.1.101.3.4.2.1");
	// Under arc 2 the second arc may exceed 39: 80 + 999 = 1079 takes two bytes, so the decoder
	// cannot split the first byte alone.
	EXPECT_EQ(DerDecodeOid(DerEncodeOid("2.999.3")), "2.999.3");
}
