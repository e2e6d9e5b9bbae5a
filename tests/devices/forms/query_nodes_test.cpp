// The rules of asking a device by hand: the nodes offered, the path a chosen node stands
// for, and which answers belong to the query a window waits for.

#include "devices/forms/query_nodes.h"

#include <gtest/gtest.h>

#include "coap/coap_msg.h"
#include "coap/coap_payload.h"

namespace {

// Follows a query by hand from the list to the answer, without a device. QueryChoices makes the
// texts offered, QueryPath turns a chosen or typed text into the path to send, and AnswersQuery
// judges from the encoded request whether an answer is the one awaited. Resources and Request
// build the input for these calls.
std::vector<COAP_RESOURCE> Resources(std::initializer_list<const char*> paths)
{
	std::vector<COAP_RESOURCE> list;
	for(const char* path : paths) {
		COAP_RESOURCE r;
		r.Path = path;
		list.push_back(r);
	}
	return list;
}

// Message ID and token are fixed because AnswersQuery is given only a path and a filter to compare
// with.
std::string Request(const char* path, const std::string& query, std::uint32_t code = kCoapGet)
{
	COAP_MSG msg;
	msg.Init(kCoapCon, code, 77, path);
	msg.Token = "tokn";
	msg.UriQuery = query;
	return CoapEncode(msg);
}

} // namespace

TEST(QueryNodes, ChoicesFollowTheDeviceOrderAndNameIpsoIdsOnlyWhenTheDeviceUsesThem)
{
	const auto resources = Resources({"/3303/0/5700", "/lamp", "/3311/1"});
	EXPECT_EQ(QueryChoices(resources, false), (std::vector<std::string>{"/3303/0/5700", "/lamp", "/3311/1"}));
	const std::vector<std::string> named = QueryChoices(resources, true);
	// Ends the test before the indexing below if the list is shorter.
	ASSERT_EQ(named.size(), 3u);
	EXPECT_EQ(named[0], "/temperature sensor/0/sensor value");
	EXPECT_EQ(named[1], "/lamp");
	EXPECT_EQ(named[2], "/light/1");
	EXPECT_TRUE(QueryChoices({}, true).empty());
}

TEST(QueryNodes, ANamedChoiceIsSentAsItsPlainPathAndTypedTextAsTyped)
{
	// The two sensors differ only in their instance number, so the way back has to respect the 0
	// or 1 in the middle.
	const auto resources = Resources({"/3303/0/5700", "/3303/1/5700", "/lamp"});
	struct ROW {
		const char* node;
		bool useIpso;
		const char* sent;
	};
	const ROW rows[] = {
	    {"/temperature sensor/0/sensor value", true, "/3303/0/5700"},
	    {"/temperature sensor/1/sensor value", true, "/3303/1/5700"},
	    {"/3303/1/5700", true, "/3303/1/5700"}, // a typed numeric path is used unchanged
	    {"/lamp", true, "/lamp"},
	    {"/temperature sensor", true, "/temperature sensor"}, // no resource has that form
	    {"/temperature sensor/0/sensor value", false, "/temperature sensor/0/sensor value"},
	    {"", true, ""},
	};
	for(const ROW& row : rows)
		EXPECT_EQ(QueryPath(row.node, resources, row.useIpso), row.sent) << row.node << " ipso " << row.useIpso;
	// Names are resolved through the resource list; with none to match, the text goes out as it
	// is.
	EXPECT_EQ(QueryPath("/temperature sensor/0/sensor value", {}, true), "/temperature sensor/0/sensor value");
}

TEST(QueryNodes, AnAnswerBelongsToTheQueryWhoseRequestWasSent)
{
	struct ROW {
		std::string sent;
		const char* path;
		const char* filter;
		bool belongs;
	};
	// An empty filter is no wildcard: a request with "href=/lamp" does not belong to it. A missing
	// leading slash is tolerated, a PUT to the same path is not, and bytes that are no message
	// belong to no query.
	const ROW rows[] = {
	    {Request("/.well-known/core", "href=/lamp"), "/.well-known/core", "href=/lamp", true},
	    {Request(".well-known/core", "href=/lamp"), "/.well-known/core", "href=/lamp", true},
	    {Request("/a/b/c", ""), "/a/b/c", "", true},
	    {Request("/.well-known/core", "href=/lamp"), "/.well-known/core", "", false},
	    {Request("/.well-known/core", "href=/lamp"), "/.well-known/core", "href=/fan", false},
	    {Request("/async", "2"), "/lamp", "", false},
	    {Request("/lamp", "", kCoapPut), "/lamp", "", false},
	    {"", "/lamp", "", false},
	    {"\xff\x01", "/lamp", "", false},
	};
	for(const ROW& row : rows)
		EXPECT_EQ(AnswersQuery(row.sent, row.path, row.filter), row.belongs) << row.path << "?" << row.filter;
}
