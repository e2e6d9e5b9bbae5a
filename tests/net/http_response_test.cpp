// The response parser: framing, limits and malformed replies (RFC 9112).

#include <gtest/gtest.h>

#include "net/http_response.h"

namespace {

struct PARSE_CASE {
	const char* name;
	std::string wire;
	bool done; // complete after Finish()
	int status;
	std::string body;  // when done
	std::string error; // part of the failure text, when not done
	size_t maxBody = 1000;
};

// Feeds `wire` in pieces of `step` bytes, then ends the connection.
HTTP_RESPONSE_PARSER Parse(const PARSE_CASE& c, size_t step)
{
	HTTP_RESPONSE_PARSER parser(c.maxBody);
	for(size_t at = 0; at < c.wire.size() && !parser.Failed(); at += step)
		parser.Feed(std::string_view(c.wire).substr(at, step));
	parser.Finish();
	return parser;
}

const std::vector<PARSE_CASE> kCases = {
    {"sized body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, 200, "hello", ""},
    {"bytes after a sized body are ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", true, 200, "he", ""},
    {"reason phrase may be missing", "HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", true, 404, "", ""},
    {"bare LF line ends", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc", true, 200, "abc", ""},
    {"body up to the close", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nuntil close", true, 200, "until close", ""},
    {"chunked with extension and trailer",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n4;name=v\r\nWiki\r\n5\r\npedia\r\n0\r\nX-Sum: 1\r\n\r\n",
     true, 200, "Wikipedia", ""},
    {"chunked overrides Content-Length",
     "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true, 200,
     "abc", ""},
    {"interim 100 is skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx", true,
     201, "x", ""},
    {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", true, 204, "", ""},
    {"same Content-Length twice", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\nx", true, 200, "x",
     ""},
    {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, 0, "", "not HTTP"},
    {"status with letters", "HTTP/1.1 2x0 OK\r\n\r\n", false, 0, "", "malformed status line"},
    {"status out of range", "HTTP/1.1 600 OK\r\n\r\n", false, 0, "", "malformed status line"},
    {"blank before colon", "HTTP/1.1 200 OK\r\nContent-Length : 1\r\n\r\nx", false, 0, "", "malformed header"},
    {"folded field", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\n\r\n", false, 0, "", "malformed header"},
    {"field without colon", "HTTP/1.1 200 OK\r\nnocolon\r\n\r\n", false, 0, "", "malformed header"},
    {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, 0, "", "Content-Length"},
    {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx", false, 0, "",
     "Content-Length"},
    {"length overflow", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, 0, "",
     "Content-Length"},
    {"gzip coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxx", false, 0, "", "transfer coding"},
    {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, 0, "", "chunk size"},
    {"chunk size overflow", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", false, 0, "",
     "chunk size"},
    {"chunk longer than announced", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
     0, "", "longer than announced"},
    {"chunked cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", false, 0, "",
     "before the whole reply"},
    {"sized body cut off", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 0, "", "before the whole reply"},
    {"head cut off", "HTTP/1.1 200 OK\r\nContent-Le", false, 0, "", "without a complete reply"},
    {"protocol switch", "HTTP/1.1 101 Switching\r\n\r\n", false, 0, "", "another protocol"},
    {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", false, 0, "", "larger than 10", 10},
    {"chunks over the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n5\r\nghijk\r\n", false,
     0, "", "larger than 10", 10},
    {"close-delimited over the cap", "HTTP/1.1 200 OK\r\n\r\n0123456789X", false, 0, "", "larger than 10", 10},
    {"head over the limit", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", false, 0, "",
     "header is too long"},
    {"chunk line over the limit",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(2000, 'e') + "\r\n", false, 0, "",
     "chunk size line is too long"},
};

TEST(HttpResponseParser, FramingAndMalformedReplies)
{
	for(const PARSE_CASE& c : kCases) {
		SCOPED_TRACE(c.name);
		// Whole, in small pieces and byte by byte: the split must not matter.
		for(size_t step : {c.wire.size(), size_t(7), size_t(1)}) {
			if(step == 1 && c.wire.size() > 5000)
				continue;
			SCOPED_TRACE(step);
			HTTP_RESPONSE_PARSER parser = Parse(c, step);
			ASSERT_EQ(parser.Done(), c.done) << parser.Error();
			if(c.done) {
				EXPECT_EQ(parser.Status(), c.status);
				EXPECT_EQ(parser.Body(), c.body);
			}
			else
				EXPECT_NE(parser.Error().find(c.error), std::string::npos) << parser.Error();
		}
	}
}

TEST(HttpResponseParser, HeadersKeepOrderAndMatchWithoutCase)
{
	HTTP_RESPONSE_PARSER parser(100);
	parser.Feed("HTTP/1.1 302 Found\r\nLOCATION:   /next  \r\nSet-Cookie: a\r\nSet-Cookie: b\r\n\r\n");
	ASSERT_TRUE(parser.HeadDone());
	EXPECT_EQ(parser.Reason(), "Found");
	EXPECT_EQ(parser.Header("location"), "/next");
	EXPECT_EQ(parser.Header("set-cookie"), "a");
	ASSERT_EQ(parser.Headers().size(), 3u);
	EXPECT_EQ(parser.Headers()[0].first, "LOCATION");
	EXPECT_EQ(parser.Header("missing"), "");
}

} // namespace
