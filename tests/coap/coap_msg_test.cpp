// The CoAP codec against hand-made wire bytes (RFC 7252 section 3, RFC 7641, RFC 7959).

#include "coap/coap_msg.h"

#include <functional>

#include <gtest/gtest.h>

#include "coap/coap_option.h"
#include "tests/support/test_hex.h"

namespace {

std::string Bytes(std::string_view hex)
{
	auto v = HexBytes(hex);
	return std::string(v.begin(), v.end());
}

// The span borrows the string. A temporary such as Span(CoapEncode(back)) lasts until the end of
// the full expression, so it may be passed to a check but not kept in a variable.
std::span<const std::uint8_t> Span(const std::string& s)
{
	return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

COAP_MSG Msg(std::function<void(COAP_MSG&)> fill)
{
	COAP_MSG m;
	fill(m);
	return m;
}

struct GOLDEN {
	const char* name;
	COAP_MSG msg;
	std::string wire;
};

// Each row: a message and its datagram; both directions must hold.
std::vector<GOLDEN> Goldens()
{
	// 13 is the first length that needs an extension byte (13 - 13 = 0, so 00). 300 needs two: 300
	// - 269 = 31, so 00 1f.
	std::string host13(13, 'h'), host300(300, 'h');
	// clang-format off
	return {
		{"get_well_known_core", Msg([](COAP_MSG& m) { m.Code = 1; m.Id = 0x1234; m.UriPath = "/.well-known/core"; }),
		 Bytes("40 01 12 34 bb") + ".well-known" + Bytes("04") + "core"},
		{"ack_content_with_token", Msg([](COAP_MSG& m) { m.Type = kCoapAck; m.Code = 205; m.Id = 0xBEEF; m.Token = Bytes("01 02"); }),
		 Bytes("62 45 be ef 01 02")},
		{"reset_empty", Msg([](COAP_MSG& m) { m.Type = kCoapRst; m.Id = 7; }), Bytes("70 00 00 07")},
		{"host_then_observe_zero", Msg([](COAP_MSG& m) { m.UriHost = "ab"; m.HasObserve = true; }),
		 Bytes("40 00 00 00 32 61 62 30")},
		{"observe_zero_alone", Msg([](COAP_MSG& m) { m.HasObserve = true; }), Bytes("40 00 00 00 60")},
		{"observe_one", Msg([](COAP_MSG& m) { m.HasObserve = true; m.Observe = 1; }), Bytes("40 00 00 00 61 01")},
		{"format_310", Msg([](COAP_MSG& m) { m.Format = 310; }), Bytes("40 00 00 00 c2 01 36")},
		{"format_40", Msg([](COAP_MSG& m) { m.Format = 40; }), Bytes("40 00 00 00 c1 28")},
		{"max_age_alone_delta_14", Msg([](COAP_MSG& m) { m.HasMaxAge = true; m.MaxAge = 60; }), Bytes("40 00 00 00 d1 01 3c")},
		{"max_age_zero_is_empty", Msg([](COAP_MSG& m) { m.HasMaxAge = true; }), Bytes("40 00 00 00 d0 01")},
		{"max_age_four_bytes", Msg([](COAP_MSG& m) { m.HasMaxAge = true; m.MaxAge = 0x01020304; }),
		 Bytes("40 00 00 00 d4 01 01 02 03 04")},
		{"value_13_bytes", Msg([&](COAP_MSG& m) { m.UriHost = host13; }), Bytes("40 00 00 00 3d 00") + host13},
		{"value_300_bytes", Msg([&](COAP_MSG& m) { m.UriHost = host300; }), Bytes("40 00 00 00 3e 00 1f") + host300},
		{"query_is_one_option", Msg([](COAP_MSG& m) { m.Code = 1; m.UriQuery = "a=1&b=2"; }),
		 Bytes("40 01 00 00 d7 02") + "a=1&b=2"},
		{"block2_2048_1024_more", Msg([](COAP_MSG& m) { m.Block2 = {2048, 1024, true, true}; }), Bytes("40 00 00 00 d1 0a 2e")},
		{"block1_after_block2", Msg([](COAP_MSG& m) { m.Block2 = {0, 64, false, true}; m.Block1 = {128, 64, true, true}; }),
		 Bytes("40 00 00 00 d1 0a 02 41 2a")},
		{"block_zero_is_empty_value", Msg([](COAP_MSG& m) { m.Block2 = {0, 16, false, true}; }), Bytes("40 00 00 00 d0 0a")},
		{"path_trailing_slash", Msg([](COAP_MSG& m) { m.UriPath = "/a/b/"; }), Bytes("40 00 00 00 b1 61 01 62 00")},
		{"path_only_slash", Msg([](COAP_MSG& m) { m.UriPath = "/"; }), Bytes("40 00 00 00 b0")},
		{"payload", Msg([](COAP_MSG& m) { m.Type = kCoapNon; m.Code = 205; m.Format = 50; m.Payload = std::string("{\0}", 3); }),
		 Bytes("50 45 00 00 c1 32 ff 7b 00 7d")},
		{"all_options_in_order",
		 Msg([](COAP_MSG& m) {
			 // The options are numbered 3, 6, 11, 12, 14, 15, 23 and 27, so the deltas in the wire
			 // bytes are 3, 3, 5, 1, 2, 1, 8 and 4. Max-Age 300 takes two bytes, 01 2c. Block2 at
			 // offset 32 with size 32 is block 1: 1 << 4 plus size exponent 1 gives 11.
			 m.Code = 3; m.Id = 1; m.Token = "tk"; m.UriHost = "h"; m.HasObserve = true; m.Observe = 5;
			 m.UriPath = "/x"; m.Format = 50; m.HasMaxAge = true; m.MaxAge = 300; m.UriQuery = "q";
			 m.Block2 = {32, 32, false, true}; m.Block1 = {0, 1024, true, true}; m.Payload = "p";
		 }),
		 Bytes("42 03 00 01 74 6b 31 68 31 05 51 78 11 32 22 01 2c 11 71 81 11 41 0e ff 70")},
	};
	// clang-format on
}

TEST(CoapCodec, GoldenVectorsBothWays)
{
	for(const GOLDEN& g : Goldens()) {
		SCOPED_TRACE(g.name);
		std::string wire = CoapEncode(g.msg);
		EXPECT_BYTES_EQ(Span(g.wire), Span(wire));
		COAP_MSG back;
		ASSERT_EQ(CoapDecode(back, g.wire), g.wire.size());
		COAP_MSG expect = g.msg;
		// A message without the option decodes with MaxAge 0, while the field of an unset message
		// may hold another value, such as the 0xFFFFFFFF that Init leaves.
		if(expect.HasMaxAge == false)
			expect.MaxAge = 0;
		// Uri-Query is only ever sent; the decoder skips it like other request options.
		bool query = !expect.UriQuery.empty();
		// The flag above is taken first, since this empties the field. With the query gone, the
		// decoded message encodes to fewer bytes, so such rows skip the second encoding.
		expect.UriQuery.clear();
		EXPECT_EQ(back, expect);
		// and once more through the encoder: the same bytes
		if(!query) {
			EXPECT_BYTES_EQ(Span(g.wire), Span(CoapEncode(back)));
		}
	}
}

// The send path's two steps: the size is exact and the datagram is written in place,
// not a byte beyond it; a message that cannot be encoded has size 0.
TEST(CoapCodec, EncodesInPlaceIntoABufferOfTheExactSize)
{
	for(const GOLDEN& g : Goldens()) {
		SCOPED_TRACE(g.name);
		const std::size_t size = CoapEncodedSize(g.msg);
		ASSERT_EQ(size, g.wire.size());
		// Eight filler bytes behind the datagram show a write past its end.
		std::string buffer(size + 8, '#');
		EXPECT_EQ(CoapEncode(g.msg, buffer.data()), size);
		EXPECT_BYTES_EQ(Span(g.wire), Span(buffer.substr(0, size)));
		EXPECT_EQ(buffer.substr(size), "########");
	}
	COAP_MSG longToken;
	longToken.Token.assign(9, 't');
	COAP_MSG longValue;
	longValue.UriPath = "/a/" + std::string(kCoapMaxOptionExt + 1, 'x');
	COAP_MSG zeroBlock;
	zeroBlock.Block1 = {0, 0, false, true};
	// The three break different limits: a token over 8 bytes, a path segment one byte over
	// kCoapMaxOptionExt, and a block size of 0, which has no size exponent.
	for(const COAP_MSG* m : {&longToken, &longValue, &zeroBlock})
		EXPECT_EQ(CoapEncodedSize(*m), 0u);
}

// Delta and length nibbles at every boundary of RFC 7252 section 3.1.
TEST(CoapCodec, NibbleBoundaries)
{
	struct ROW {
		size_t length;
		const char* header;
	};
	// A nibble holds lengths up to 12. Nibble 13 means one more byte holding length - 13, so 268
	// gives ff; 14 means two bytes holding length - 269, so 65804 gives ff ff. The leading 3 is
	// the number of Uri-Host.
	const ROW rows[] = {
	    {12, "3c"}, {13, "3d 00"}, {268, "3d ff"}, {269, "3e 00 00"}, {65804, "3e ff ff"},
	};
	for(const ROW& r : rows) {
		SCOPED_TRACE(r.length);
		COAP_MSG m;
		m.UriHost.assign(r.length, 'x');
		std::string wire = CoapEncode(m);
		std::string header = Bytes(r.header);
		// A refused message encodes to an empty string, on which substr(4, ...) would throw; the
		// fatal check stops before that.
		ASSERT_GE(wire.size(), 4 + header.size());
		EXPECT_BYTES_EQ(Span(header), Span(wire.substr(4, header.size())));
		EXPECT_EQ(wire.size(), 4 + header.size() + r.length);
		COAP_MSG back;
		ASSERT_EQ(CoapDecode(back, wire), wire.size());
		EXPECT_EQ(back.UriHost, m.UriHost);
	}
	// Deltas: Uri-Path after Uri-Host is 8 (in the nibble), Block1 alone 27 (13 + 14).
	std::string out;
	// The return value is the option number, which the next call takes as its previous number. An
	// integer 0 is written with no value bytes, so delta 27 gives d0 0e. Then delta 269 with one
	// byte gives e1 00 00 7a.
	EXPECT_EQ(CoapPutOption(out, 0, 27, std::uint32_t{0}), 27u);
	EXPECT_EQ(CoapPutOption(out, 27, 27 + 269, std::string_view("z")), 27u + 269);
	EXPECT_BYTES_EQ(HexBytes("d0 0e e1 00 00 7a"), Span(out));
}

TEST(CoapCodec, BlockSizesAndNumbers)
{
	for(std::uint32_t szx = 0; szx <= 7; szx++) {
		std::uint32_t size = 16u << szx;
		// The option value is num << 4 with the more bit and the size exponent below it. So 15 is
		// the last number that fits one byte, 4095 the last for two, and 0xFFFFF fills the
		// three-byte form. Even with size 2048, num * size stays below 2^31.
		for(std::uint32_t num : {0u, 1u, 15u, 16u, 4095u, 4096u, 0xFFFFFu}) {
			for(bool more : {false, true}) {
				SCOPED_TRACE(testing::Message() << "size " << size << " num " << num << " more " << more);
				COAP_MSG m;
				m.Block2 = {num * size, size, more, true};
				COAP_MSG back;
				std::string wire = CoapEncode(m);
				ASSERT_NE(CoapDecode(back, wire), 0u);
				EXPECT_EQ(back.Block2, m.Block2);
			}
		}
	}
}

TEST(CoapCodec, DecodeSpecialCases)
{
	COAP_MSG m;
	EXPECT_EQ(CoapDecode(m, Bytes("40 01 00 01")), 4u);
	EXPECT_TRUE(m.Token.empty());
	EXPECT_TRUE(m.UriPath.empty());

	// A payload marker with nothing after it: accepted with an empty payload.
	EXPECT_EQ(CoapDecode(m, Bytes("40 01 00 01 ff")), 5u);
	EXPECT_TRUE(m.Payload.empty());

	// Options the codec does not keep (Uri-Port 7, Size1 60) are skipped, the rest read on.
	std::string wire = Bytes("40 01 00 01 61 07 11 16 43 61 62 63 d1 24 05");
	// The deltas add up: 61 is Observe (6), 11 is 7, 43 is Uri-Path (11), and d1 24 is 11 + 13 +
	// 36 = 60. A skipped option must still advance the number, or those after it would be misread.
	ASSERT_EQ(CoapDecode(m, wire), wire.size());
	EXPECT_TRUE(m.HasObserve);
	EXPECT_EQ(m.Observe, 7);
	EXPECT_EQ(m.UriPath, "/abc");

	// Several Uri-Path options build one path; an ETag is skipped.
	wire = Bytes("40 01 00 01 41 ee 71 61 01 62");
	ASSERT_EQ(CoapDecode(m, wire), wire.size());
	EXPECT_EQ(m.UriPath, "/a/b");

	// An empty Max-Age is 0 (RFC 7252 section 3.2), a long Content-Format keeps its low
	// 32 bits.
	wire = Bytes("40 01 00 01 c5 01 00 00 01 36 20");
	// The five value bytes 01 00 00 01 36 keep 0x00000136, which is 310. The final 20 is delta 2
	// and length 0.
	ASSERT_EQ(CoapDecode(m, wire), wire.size());
	EXPECT_EQ(m.Format, 310);
	EXPECT_TRUE(m.HasMaxAge);
	EXPECT_EQ(m.MaxAge, 0u);
}

TEST(CoapCodec, RejectsMalformedDatagrams)
{
	struct ROW {
		const char* name;
		const char* hex;
	};
	// The rows cover the header, the token, values and extensions that run past the end, and the
	// reserved nibble 15. The last has a Block2 value of four bytes, where a block option holds at
	// most three.
	const ROW rows[] = {
	    {"three_bytes", "40 01 00"},
	    {"version_2", "80 01 12 34"},
	    {"version_0", "00 01 12 34"},
	    {"token_length_9", "49 01 00 01 01 02 03 04 05 06 07 08 09"},
	    {"token_length_15", "4f 01 00 01 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"},
	    {"token_past_end", "42 01 00 01 aa"},
	    {"option_value_past_end", "40 01 00 01 b5 61 62"},
	    {"delta_extension_past_end", "40 01 00 01 d1"},
	    {"delta_two_byte_extension_past_end", "40 01 00 01 e0 00"},
	    {"length_extension_past_end", "40 01 00 01 bd"},
	    {"delta_nibble_15", "40 01 00 01 f1 00"},
	    {"length_nibble_15", "40 01 00 01 1f"},
	    {"block2_four_bytes", "40 01 00 01 d4 0a 00 00 00 10"},
	};
	for(const ROW& r : rows) {
		SCOPED_TRACE(r.name);
		COAP_MSG m;
		EXPECT_EQ(CoapDecode(m, Bytes(r.hex)), 0u);
	}
	// Fewer than four bytes leave the message untouched; a wrong version keeps the header.
	COAP_MSG m;
	m.UriPath = "/kept";
	EXPECT_EQ(CoapDecode(m, Bytes("40 01")), 0u);
	EXPECT_EQ(m.UriPath, "/kept");
	// a0 is version 2, type 2 and no token; 45 is class 2, detail 5, stored as 205. The fields are
	// set although the result is 0, so a caller must look at the result first.
	EXPECT_EQ(CoapDecode(m, Bytes("a0 45 12 34")), 0u);
	EXPECT_EQ(m.Type, kCoapAck);
	EXPECT_EQ(m.Code, 205u);
	EXPECT_EQ(m.Id, 0x1234);
}

TEST(CoapCodec, DecodeStartsFromAnEmptyMessage)
{
	COAP_MSG m;
	ASSERT_NE(CoapDecode(m, Bytes("40 01 00 01 31 68 81 61 ff 58")), 0u);
	EXPECT_EQ(m.UriHost, "h");
	EXPECT_EQ(m.UriPath, "/a");
	// The second datagram has no host and no payload, so anything the first left in m would show.
	ASSERT_NE(CoapDecode(m, Bytes("40 01 00 02 b1 62")), 0u);
	EXPECT_EQ(m.UriHost, "");
	EXPECT_EQ(m.UriPath, "/b");
	EXPECT_EQ(m.Payload, "");
	EXPECT_EQ(m.Id, 2);
}

TEST(CoapCodec, EncoderRefusesWhatNoDatagramCanHold)
{
	COAP_MSG m;
	m.Token.assign(8, 't');
	EXPECT_EQ(CoapEncode(m).size(), 12u);
	m.Token.assign(9, 't');
	EXPECT_TRUE(CoapEncode(m).empty());

	COAP_MSG big;
	big.UriPath = "/" + std::string(kCoapMaxOptionExt + 1, 's');
	EXPECT_TRUE(CoapEncode(big).empty());

	COAP_MSG zero;
	zero.SetBlock2(0, 0, false);
	EXPECT_TRUE(CoapEncode(zero).empty());
}

TEST(CoapCodec, InitAndSetters)
{
	COAP_MSG m;
	m.Payload = "old";
	m.Init(kCoapCon, kCoapGet, 9, "/time", 40);
	EXPECT_EQ(m.Payload, "");
	EXPECT_EQ(m.UriPath, "/time");
	EXPECT_EQ(m.Format, 40);
	EXPECT_EQ(m.MaxAge, 0xFFFFFFFFu);
	EXPECT_FALSE(m.HasMaxAge);
	// Unset Max-Age is not written.
	EXPECT_BYTES_EQ(HexBytes("40 01 00 09 b4 74 69 6d 65 11 28"), Span(CoapEncode(m)));
	// A zero Max-Age counts as set: HasMaxAge tells it from an absent option.
	m.SetMaxAge(0);
	m.SetObserve(1);
	m.SetBlock1(64, 64, false);
	EXPECT_TRUE(m.HasMaxAge && m.HasObserve && m.Block1.Has);
}

TEST(CoapCodec, CodeNames)
{
	struct ROW {
		std::uint32_t code;
		const char* name;
	};
	// Codes are kept as class * 100 + detail, so 4.04 is 404. A number without a name, such as 206
	// or the 8 just after iPatch, gives "Unknown".
	const ROW rows[] = {
	    {0, "0.00 Empty message"},
	    {1, "0.01 Get"},
	    {7, "0.07 iPatch"},
	    {205, "2.05 Content"},
	    {231, "2.31 Continue"},
	    {206, "Unknown"},
	    {404, "4.04 Not Found"},
	    {408, "4.08 Request Entity Incomplete"},
	    {415, "4.15 Unsupported Content-Format"},
	    {505, "5.05 Proxying Not Supported"},
	    {705, "7.05 Abort"},
	    {706, "Unknown"},
	    {8, "Unknown"},
	};
	for(const ROW& r : rows)
		EXPECT_STREQ(CoapCodeName(r.code), r.name) << r.code;
	COAP_MSG m;
	m.Code = 404;
	EXPECT_STREQ(CoapCodeName(m), "4.04 Not Found");
}

} // namespace
