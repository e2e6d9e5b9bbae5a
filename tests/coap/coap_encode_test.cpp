// The encoder against a plain one built from CoapPutOption, option by option, on generated
// messages: every combination of present options, tokens of 0 to 8 bytes, paths around the
// encoder's block sizes and segments around the extension limits (RFC 7252 section 3.1).

#include <random>

#include <gtest/gtest.h>

#include "coap/coap_msg.h"
#include "coap/coap_option.h"
#include "tests/support/test_hex.h"

namespace {

std::span<const std::uint8_t> SpanOf(const std::string& s)
{
	return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::uint32_t PlainBlock(const COAP_BLOCK& b)
{
	std::uint32_t szx = 0;
	while((16u << szx) < b.Size)
		szx++;
	return (b.Offset / b.Size) << 4 | (b.More ? 8u : 0u) | szx;
}

// One option after the other, appended to a string.
std::string PlainEncode(const COAP_MSG& m)
{
	std::string out;
	out += static_cast<char>(0x40 | (m.Type & 3) << 4 | m.Token.size());
	out += static_cast<char>(((m.Code % 100) & 0x1F) | (m.Code / 100) << 5);
	out += static_cast<char>(m.Id >> 8);
	out += static_cast<char>(m.Id);
	out += m.Token;
	std::uint32_t last = 0;
	if(!m.UriHost.empty())
		last = CoapPutOption(out, last, kOptUriHost, std::string_view(m.UriHost));
	if(m.HasObserve)
		last = CoapPutOption(out, last, kOptObserve, m.Observe & 0xFFFFFF);
	if(!m.UriPath.empty()) {
		std::string_view path = m.UriPath;
		if(path.front() == '/')
			path.remove_prefix(1);
		for(;;) {
			const std::size_t slash = path.find('/');
			last = CoapPutOption(out, last, kOptUriPath, path.substr(0, slash));
			if(slash == std::string_view::npos)
				break;
			path.remove_prefix(slash + 1);
		}
	}
	if(m.Format != 0)
		last = CoapPutOption(out, last, kOptContentFormat, static_cast<std::uint32_t>(m.Format));
	if(m.HasMaxAge)
		last = CoapPutOption(out, last, kOptMaxAge, m.MaxAge);
	if(!m.UriQuery.empty())
		last = CoapPutOption(out, last, kOptUriQuery, std::string_view(m.UriQuery));
	if(m.Block2.Has)
		last = CoapPutOption(out, last, kOptBlock2, PlainBlock(m.Block2));
	if(m.Block1.Has)
		CoapPutOption(out, last, kOptBlock1, PlainBlock(m.Block1));
	if(!m.Payload.empty()) {
		out += static_cast<char>(0xFF);
		out += m.Payload;
	}
	return out;
}

// A message with a random choice of options and values at their limits.
COAP_MSG Generated(std::mt19937& rng)
{
	auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
	auto text = [&](std::size_t n) {
		std::string s(n, 'x');
		for(char& c : s)
			c = static_cast<char>('a' + pick(26));
		return s;
	};
	const std::size_t lengths[] = {0, 1, 2, 5, 11, 12, 13, 14, 20, 268, 269, 300};
	const std::uint32_t numbers[] = {0, 1, 255, 256, 0xFFFF, 0x10000, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};

	COAP_MSG m;
	m.Type = static_cast<std::uint8_t>(pick(4));
	m.Code = static_cast<std::uint32_t>(pick(8) * 100 + pick(32));
	m.Id = static_cast<std::int32_t>(pick(0x10000));
	m.Token = text(pick(kCoapMaxTokenLen + 1));
	if(pick(3) == 0)
		m.UriHost = text(lengths[pick(std::size(lengths))]);
	if(pick(2) == 0)
		m.SetObserve(numbers[pick(std::size(numbers))]);
	if(pick(5) != 0) {
		// Segments of every short length and a few long ones, with or without the
		// leading "/", so that paths fall on both sides of 32 and 48 bytes.
		std::string path = pick(5) != 0 ? "/" : "";
		for(std::size_t n = pick(7), i = 0; i < n; i++) {
			if(i != 0)
				path += '/';
			path += text(pick(4) == 0 ? lengths[pick(std::size(lengths))] : pick(15));
		}
		m.UriPath = path;
	}
	if(pick(2) == 0)
		m.Format = static_cast<std::int32_t>(numbers[pick(std::size(numbers))]);
	if(pick(2) == 0)
		m.SetMaxAge(numbers[pick(std::size(numbers))]);
	if(pick(4) == 0)
		m.UriQuery = text(lengths[pick(std::size(lengths))]);
	if(pick(3) == 0) {
		const std::uint32_t size = 16u << pick(8);
		m.SetBlock2(static_cast<std::uint32_t>(pick(0x1000)) * size, size, pick(2) == 1);
	}
	if(pick(3) == 0) {
		const std::uint32_t size = 16u << pick(8);
		m.SetBlock1(static_cast<std::uint32_t>(pick(0x1000)) * size, size, pick(2) == 1);
	}
	if(pick(4) != 0)
		m.Payload = text(pick(8) == 0 ? 1000 : pick(48));
	return m;
}

// The three ways to encode agree with the plain encoder, byte for byte: the returned string,
// the exact buffer (nothing written past the datagram) and a reused string that held the
// previous, longer or shorter, datagram.
TEST(CoapEncode, MatchesOptionByOptionEncoding)
{
	std::mt19937 rng(23);
	std::string reused;
	for(int i = 0; i < 4000; i++) {
		const COAP_MSG m = Generated(rng);
		SCOPED_TRACE(testing::Message() << "message " << i << " path \"" << m.UriPath << "\"");
		const std::string plain = PlainEncode(m);
		const std::string wire = CoapEncode(m);
		ASSERT_TRUE(BytesEqual(SpanOf(plain), SpanOf(wire)));
		ASSERT_EQ(CoapEncodedSize(m), plain.size());

		std::string buffer(plain.size() + 40, '#');
		ASSERT_EQ(CoapEncode(m, buffer.data()), plain.size());
		ASSERT_TRUE(BytesEqual(SpanOf(plain), SpanOf(buffer.substr(0, plain.size()))));
		ASSERT_EQ(buffer.substr(plain.size()), std::string(40, '#'));

		ASSERT_EQ(CoapEncode(m, reused), plain.size());
		ASSERT_TRUE(BytesEqual(SpanOf(plain), SpanOf(reused)));
	}
}

// Paths at the edges of the encoder's cases: around 32 bytes (one block read) and 48 (the
// first heap block), with and without a leading "/", and segments of 12, 13 and 269 bytes.
TEST(CoapEncode, PathsAtTheBlockAndSegmentEdges)
{
	std::vector<std::string> paths = {"/",
	                                  "//",
	                                  "a",
	                                  "/a/",
	                                  "/" + std::string(12, 's'),
	                                  "/" + std::string(13, 's'),
	                                  std::string(13, 's'),
	                                  "/a/" + std::string(269, 's') + "/b"};
	for(std::size_t n : {30u, 31u, 32u, 33u, 34u, 47u, 48u, 49u, 64u, 65u}) {
		std::string slashes;
		for(std::size_t i = 0; i < n; i++)
			slashes += i % 2 == 0 ? '/' : 'p';
		paths.push_back(slashes);
		paths.push_back(slashes.substr(1));
		paths.push_back("/" + std::string(n - 1, 'q'));
		paths.push_back(std::string(n - 14, 'r') + "/" + std::string(13, 'r'));
	}
	std::string reused;
	for(const std::string& path : paths) {
		SCOPED_TRACE(path);
		for(std::size_t payload : {0u, 3u, 40u}) {
			COAP_MSG m;
			m.Code = kCoapGet;
			m.UriPath = path;
			m.Payload.assign(payload, 'v');
			const std::string plain = PlainEncode(m);
			EXPECT_TRUE(BytesEqual(SpanOf(plain), SpanOf(CoapEncode(m))));
			EXPECT_EQ(CoapEncodedSize(m), plain.size());
			std::string buffer(plain.size() + 40, '#');
			EXPECT_EQ(CoapEncode(m, buffer.data()), plain.size());
			EXPECT_EQ(buffer.substr(0, plain.size()), plain);
			EXPECT_EQ(CoapEncode(m, reused), plain.size());
			EXPECT_EQ(reused, plain);
		}
	}
}

// A reused string is emptied by a message that cannot be encoded.
TEST(CoapEncode, ReusedStringEmptiedByAMessageThatCannotBeEncoded)
{
	COAP_MSG good;
	good.UriPath = "/a";
	std::string reused;
	ASSERT_NE(CoapEncode(good, reused), 0u);
	COAP_MSG bad = good;
	bad.Token.assign(9, 't');
	EXPECT_EQ(CoapEncode(bad, reused), 0u);
	EXPECT_TRUE(reused.empty());
}

// Decoding into a message that held another leaves nothing of the earlier one behind.
TEST(CoapEncode, DecodeIntoAUsedMessageEqualsAFreshOne)
{
	COAP_MSG full;
	full.Type = kCoapNon;
	full.Code = 205;
	full.Id = 77;
	full.Token = "tok";
	full.UriHost = "host";
	full.SetObserve(9);
	full.UriPath = "/" + std::string(40, 'p') + "/q";
	full.Format = 50;
	full.SetMaxAge(60);
	full.SetBlock2(1024, 1024, true);
	full.SetBlock1(64, 64, false);
	full.Payload = "payload";
	COAP_MSG used;
	ASSERT_NE(CoapDecode(used, CoapEncode(full)), 0u);
	EXPECT_EQ(used, full);
	const std::vector<std::uint8_t> bytes = HexBytes("40 01 00 05");
	COAP_MSG fresh;
	ASSERT_NE(CoapDecode(fresh, bytes.data(), bytes.size()), 0u);
	ASSERT_NE(CoapDecode(used, bytes.data(), bytes.size()), 0u);
	EXPECT_EQ(used, fresh);
}

} // namespace
