// The local resource server against libcoap's coap-client-notls on a loopback address of
// its own: discovery, a new value, observation with its notifications and the end of it.

#include "coap/coap_server.h"

#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/peer_process.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

class CoapServerInterop : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The standard port on an address no other test uses.
		address = "127.83." + std::to_string(getpid() % 250 + 1) + ".1";
		server.Ip4Address = address;
		server.AddResource("temp", "/a", "sensor", "Cel", 21.5, 1.0, true);
		server.AddResource("switch", "/b", "actuator", "", "0", 0.0, true);
		ASSERT_TRUE(server.Open());
	}

	// Runs the client to its end, serving its requests meanwhile; its output.
	std::string Client(const std::vector<std::string>& args)
	{
		std::vector<std::string> argv = {"coap-client-notls"};
		argv.insert(argv.end(), args.begin(), args.end());
		PEER_PROCESS client(argv);
		EXPECT_TRUE(WaitUntil([&] { return client.WaitExit(0); }, 20s, [&] { server.Poll(); }, 1ms));
		return client.Output();
	}

	std::string Uri(const std::string& path) const { return "coap://" + address + path; }

	std::string address;
	COAP_SERVER server;
};

TEST_F(CoapServerInterop, DiscoveryListsEveryResourceAsAnObservableLink)
{
	const std::string out = Client({"-m", "get", Uri("/.well-known/core")});
	EXPECT_NE(out.find(R"(</a>;rt="temp";if="sensor";obs,</b>;rt="switch";if="actuator";obs)"), std::string::npos)
	    << out;
}

TEST_F(CoapServerInterop, PutSetsTheValueAndGetReadsIt)
{
	const std::string put = Client({"-m", "put", "-e", "on", Uri("/b")});
	EXPECT_EQ(server.Resources[1].Value, "1") << put;
	EXPECT_NE(put.find('1'), std::string::npos) << put;
	const std::string get = Client({"-m", "get", Uri("/a")});
	EXPECT_NE(get.find("21.5"), std::string::npos) << get;
}

// The client observes /a for a few seconds: it is registered with its own port, hears of a
// change at once and, at its end, deregisters.
TEST_F(CoapServerInterop, ObserveNotifiesTheRegisteringEndpointUntilItDeregisters)
{
	PEER_PROCESS client({"coap-client-notls", "-s", "3", "-m", "get", Uri("/a")});
	ASSERT_TRUE(WaitUntil([&] { return server.Observers.size() == 1; }, 10s, [&] { server.Poll(); }, 1ms))
	    << client.Output();
	EXPECT_NE(server.Observers[0].Port, 5683) << "the client's own port, not the standard one";

	server.SetValue(0, 21.9); // below the threshold: waits for the 20 s mark
	server.Tick();
	server.SetValue(0, 30.25);
	server.Tick();
	EXPECT_TRUE(
	    WaitUntil([&] { return client.Output().find("30.25") != std::string::npos; }, 5s, [&] { server.Poll(); }, 1ms))
	    << client.Output();
	EXPECT_EQ(client.Output().find("21.9"), std::string::npos) << client.Output();

	EXPECT_TRUE(WaitUntil([&] { return client.WaitExit(0); }, 20s, [&] { server.Poll(); }, 1ms));
	EXPECT_TRUE(WaitUntil([&] { return server.Observers.empty(); }, 2s, [&] { server.Poll(); }, 1ms))
	    << client.Output();
}

} // namespace
