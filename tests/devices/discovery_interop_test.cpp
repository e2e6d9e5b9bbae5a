// Discovery and the listening sockets on real sockets, inside two network namespaces made
// for this program and joined by a veth pair (tests/devices/net_namespaces.h): no packet
// leaves the machine. libcoap's coap-server-notls plays the device in the peer namespace.

#include <algorithm>
#include <chrono>
#include <tuple>
#include <memory>
#include <functional>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/shell.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "net/skt.h"
#include "tests/devices/net_namespaces.h"
#include "tests/support/recording_shell.h"
#include "tests/support/wait_until.h"

namespace {

// The recording shell; its alerts as "source: message".
struct DISCOVERY_SHELL final : RECORDING_SHELL {
	// Keeps only the lines logged as alerts, in the order they were recorded, so a test can check
	// that nothing was reported as well as the text of the first failure.
	std::vector<std::string> Alerts() const
	{
		std::vector<std::string> out;
		for(const LOG_LINE& l : Lines)
			if(l.Type == "Alert")
				out.push_back(l.Source + ": " + l.Message);
		return out;
	}
};

// Members are constructed in the order they are declared, so listeners is given a reference to
// discovery before that object exists. This works only as long as the LISTENERS constructor stores
// the reference without using it. Destruction runs in reverse, so discovery goes while the filter
// and the listeners it was given are still there.
struct WIRING {
	NETWORKS filter;
	DEVICE_LIST devices;
	LISTENERS listeners{filter, discovery, devices};
	DISCOVERY discovery{filter, listeners};
};

NET_ADAPTER Adapter(const char* name, int number, std::vector<std::string> addresses)
{
	NET_ADAPTER a;
	a.AdapterName = name;
	a.Number = number;
	// The filter compares name, number and description together, so the filter entries written by
	// hand in the tests repeat this text.
	a.Description = "Ethernet";
	a.Up = true;
	for(std::string& t : addresses)
		a.Addresses.push_back({std::move(t)});
	return a;
}

// The returned function holds its own copy of the list, so it stays valid after the caller's
// temporaries are gone and can be called again at each opening. It appends to out and returns the
// total size, not the number it added.
ADAPTER_SOURCE Fixed(std::vector<NET_ADAPTER> list)
{
	return [list](std::vector<NET_ADAPTER>& out) {
		out.insert(out.end(), list.begin(), list.end());
		return static_cast<int>(out.size());
	};
}

// One text for each socket, such as "ff02::158 on fe80::1#5:5683", in the order the sockets are
// held, so comparing the result also checks the order of opening.
std::vector<std::string> SocketSet(const DISCOVERY& d)
{
	std::vector<std::string> out;
	for(const auto& s : d.Sockets())
		out.push_back(s->Group + " on " + s->IfaceAddress + "#" + std::to_string(s->IfaceNum) + ":" +
		              std::to_string(s->Port));
	return out;
}

std::vector<std::string> ListenerSet(const LISTENERS& l)
{
	std::vector<std::string> out;
	for(const auto& s : l.Sockets())
		out.push_back(s->Address + "#" + std::to_string(s->IfaceNum) + ":" + std::to_string(s->Port) +
		              (s->Dtls ? " dtls" : "") + (s->Handle >= 0 ? "" : " closed"));
	return out;
}

// Codes are written as three decimal digits, 205 for 2.05. Given kCoapGet it builds a request
// instead, which one test uses as a counterexample. The message id is the same in each result.
std::string Response(std::uint8_t type, std::uint32_t code, const char* payload)
{
	COAP_MSG msg;
	msg.Init(type, code, 0x4242);
	msg.Payload = payload;
	return CoapEncode(msg);
}

// The namespaces are made once for a test suite and shared by its tests, while entering ours is
// done anew for each test. The aliases further down give this one class several suite names, so
// nets_ is rebuilt for each of those suites. Where the namespaces cannot be made or entered, the
// tests are skipped instead of failing.
class NetNamespaceTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { nets_ = std::make_unique<NET_NAMESPACES>(); }
	static void TearDownTestSuite() { nets_.reset(); }

	void SetUp() override
	{
		if(!nets_->Error().empty())
			GTEST_SKIP() << nets_->Error();
		// Has to come before the interface lookup and before a test opens its sockets, because
		// both act on the namespace the thread is in at that moment.
		enter_ = std::make_unique<NET_NAMESPACES::ENTER>(nets_->Ours());
		if(!enter_->Ok())
			GTEST_SKIP() << "could not enter the test namespace (setns)";
		// Adapter numbers are the kernel's interface index plus one, so index 2 becomes adapter 3.
		// The tests compare this value with the number reported in an answer.
		v0_ = static_cast<int>(if_nametoindex("v0")) + 1;
	}
	// The framework calls this even when SetUp skipped the test, so enter_ may still be empty
	// here; resetting an empty pointer does nothing.
	void TearDown() override
	{
		nets_->StopAll();
		enter_.reset();
	}

	// One UDP datagram from `from` (an address of the given namespace) to `to`:`port`.
	// From `fromPort` when given (a device speaks from its CoAP port), else from any port.
	static bool SendFrom(const std::string& ns, const std::string& from, const std::string& to, int port,
	                     const std::string& bytes, int fromPort = 0)
	{
		// Lasts until the function returns. A socket belongs to the namespace it was created in,
		// so the switch must come before the call to socket.
		NET_NAMESPACES::ENTER there(ns);
		if(!there.Ok())
			return false;
		int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in src{}, dst{};
		src.sin_family = dst.sin_family = AF_INET;
		inet_pton(AF_INET, from.c_str(), &src.sin_addr);
		inet_pton(AF_INET, to.c_str(), &dst.sin_addr);
		dst.sin_port = htons(static_cast<std::uint16_t>(port));
		src.sin_port = htons(static_cast<std::uint16_t>(fromPort));
		// The checks run left to right, so a failed socket call is never followed by bind or
		// sendto. Binding to `from` decides which host the datagram seems to come from, as the
		// peer namespace has more than one address; port 0 lets the kernel choose. A partly sent
		// datagram counts as a failure.
		bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) == 0 &&
		          sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst) ==
		              static_cast<ssize_t>(bytes.size());
		if(fd >= 0)
			close(fd);
		return ok;
	}

	// Runs `step` every 10 ms until `done` or the time is up.
	static bool PollUntil(const std::function<void()>& step, const std::function<bool()>& done, int ms = 1000)
	{
		// The order of arguments differs: the condition comes first here and the step last. A
		// false result means the condition was not met in time, which some tests expect.
		return WaitUntil(done, std::chrono::milliseconds(ms), step);
	}

	static std::unique_ptr<NET_NAMESPACES> nets_;
	std::unique_ptr<NET_NAMESPACES::ENTER> enter_;
	int v0_ = 0;
	// Not passed to any WIRING, yet it records their alerts and answers. Being a member, it starts
	// empty for each test and outlives the WIRING objects local to the test body.
	DISCOVERY_SHELL shell_;
};

std::unique_ptr<NET_NAMESPACES> NetNamespaceTest::nets_;

using DiscoveryOpen = NetNamespaceTest;

// The adapters are made up, so joins fail, but a socket is listed all the same. That lets each
// case compare the complete set, order included, without needing the addresses to exist.
TEST_F(DiscoveryOpen, SocketSetFollowsTheModeEntriesAndFilter)
{
	const NET_ADAPTER lan = Adapter("lan", 5, {"192.168.1.5", "fe80::1"});
	const NET_ADAPTER lo = Adapter("lo", 1, {"127.0.0.1", "::1", "localhost"});
	const NET_ADAPTER dock = Adapter("dock", 7, {"172.17.0.1"});
	const NET_ADAPTER wan = Adapter("wan", 8, {"10.0.0.8"});
	DISCOVER_NET entry;
	entry.Name = "lan";
	entry.UseIp6_5 = true;
	entry.BackGnd = true;
	DISCOVER_NET custom = entry;
	custom.UseIp4 = custom.UseIp6_2 = custom.UseIp6_5 = false;
	custom.UseCustomIP = true;
	custom.CustomIP = "239.1.2.3";
	custom.CustomIpPort = 5690;
	DISCOVER_NET idle = entry;
	idle.BackGnd = false;
	DISCOVER_NET absent = entry;
	absent.Name = "wlan";

	struct CASE {
		const char* what;
		std::vector<DISCOVER_NET> entries;
		// The first is the argument of Open, the second the stored setting; either one alone is
		// enough to use all adapters.
		bool allInterfaces, useAllSetting;
		std::vector<std::string> sockets;
	} cases[] = {
	    {"background: addresses from the last, IPv6 groups in order",
	     {entry},
	     false,
	     false,
	     {"ff02::158 on fe80::1#5:5683", "ff05::158 on fe80::1#5:5683", "224.0.1.187 on 192.168.1.5#5:5683"}},
	    {"background: an entry without BackGnd or without its adapter opens nothing", {idle, absent}, false, false, {}},
	    {"custom IPv4 group only on IPv4 addresses", {custom}, false, false, {"239.1.2.3 on 192.168.1.5#5:5690"}},
	    {"all interfaces: loopback texts and the disabled adapter skipped, entries ignored",
	     {custom},
	     true,
	     false,
	     {"ff02::158 on fe80::1#5:5683", "224.0.1.187 on 192.168.1.5#5:5683", "224.0.1.187 on 10.0.0.8#8:5683"}},
	    {"UseAllNetInterfaces does the same from background mode",
	     {},
	     false,
	     true,
	     {"ff02::158 on fe80::1#5:5683", "224.0.1.187 on 192.168.1.5#5:5683", "224.0.1.187 on 10.0.0.8#8:5683"}},
	};
	for(const CASE& c : cases) {
		WIRING w;
		w.discovery.SetAdapterSource(Fixed({lo, lan, dock, wan}));
		w.filter.Add(dock);
		w.filter.Items.push_back({9, "wan", "Ethernet"}); // an old number: does not disable wan #8
		w.discovery.Discovers = c.entries;
		w.discovery.Cfg.UseAllNetInterfaces = c.useAllSetting;
		// Opening reads the adapter source, the filter and the entries, so all of them are set
		// before this call.
		w.discovery.Open(c.allInterfaces);
		EXPECT_EQ(SocketSet(w.discovery), c.sockets) << c.what;
		// The addresses of all four adapters are expected, including those of loopback and of the
		// disabled dock, for which no socket is opened.
		EXPECT_EQ(w.discovery.OwnAddresses(), (std::vector<std::string>{"127.0.0.1", "::1", "localhost", "192.168.1.5",
		                                                                "fe80::1", "172.17.0.1", "10.0.0.8"}))
		    << c.what;
		EXPECT_EQ(w.listeners.GetCount(), 0) << c.what << ": a failed join asks for no listener";
	}
	// None of these addresses exists in the namespace: every join failed and said so.
	ASSERT_FALSE(shell_.Alerts().empty());
	// Searching backwards from position 0 can match only at the start, so this is a prefix test.
	// The reason after the dash is left out of the comparison. Alerts add up over the cases, so
	// the first one belongs to the first socket of the first case.
	EXPECT_EQ(shell_.Alerts()[0].rfind("lan: Discovery network adapter could not open connection ff02::158#5683 on "
	                                   "fe80::1#5 - ",
	                                   0),
	          0u)
	    << shell_.Alerts()[0];
}

// Here v0 is a real adapter, so the joins succeed and the custom port gets a listener. The entry
// leaves UseIp4 at its default, hence the second group on 5683, for which no listener is expected.
// UseIp6_2 is on as well but adds nothing, because the adapter is given no IPv6 address.
TEST_F(DiscoveryOpen, CustomGroupPortGetsOnePlainListenerThatOutlivesReopening)
{
	WIRING w;
	w.discovery.SetAdapterSource(Fixed({Adapter("v0", v0_, {"10.99.0.2"})}));
	DISCOVER_NET net;
	net.Name = "v0";
	net.UseCustomIP = net.BackGnd = true;
	net.CustomIP = "239.1.2.3";
	net.CustomIpPort = 5690;
	w.discovery.Discovers = {net};
	w.discovery.Open(false);
	ASSERT_EQ(SocketSet(w.discovery),
	          (std::vector<std::string>{"224.0.1.187 on 10.99.0.2#" + std::to_string(v0_) + ":5683",
	                                    "239.1.2.3 on 10.99.0.2#" + std::to_string(v0_) + ":5690"}));
	// The text after the check is evaluated only when the check fails, so the first alert is not
	// read from an empty list.
	EXPECT_TRUE(shell_.Alerts().empty()) << shell_.Alerts()[0];
	const std::vector<std::string> one = {"10.99.0.2#" + std::to_string(v0_) + ":5690"};
	EXPECT_EQ(ListenerSet(w.listeners), one) << "plain, so it reads the devices' plaintext answers";
	w.discovery.Open(false);
	EXPECT_EQ(ListenerSet(w.listeners), one) << "reopening does not add a second one";
	w.listeners.CloseAll();
	w.discovery.Open(false);
	EXPECT_EQ(ListenerSet(w.listeners), one) << "a closed listener is pruned and opened again";

	// An answer that the device sends by unicast to the custom port reaches the shell.
	ASSERT_TRUE(SendFrom(nets_->Peer(), "10.99.0.1", "10.99.0.2", 5690, Response(kCoapAck, 205, "</a>")));
	// Only the listeners are polled, so the answer must have come in through the one on port 5690
	// and not through a discovery socket.
	EXPECT_TRUE(PollUntil([&] { w.listeners.Poll(); }, [&] { return !shell_.Answers.empty(); }));
	EXPECT_EQ(ListenerSet(w.listeners), one);
}

using DiscoveryReceive = NetNamespaceTest;

TEST_F(DiscoveryReceive, OnlyResponsesFromOtherHostsReachTheShell)
{
	struct CASE {
		const char* what;
		bool fromPeer;
		const char* from;
		const char* to;
		std::string bytes;
		bool handed;
	} cases[] = {
	    {"a response from another host", true, "10.99.0.1", "10.99.0.2", Response(kCoapAck, 205, "</x>"), true},
	    {"a response from another host, 4.04", true, "10.99.0.3", "10.99.0.2", Response(kCoapNon, 404, ""), true},
	    {"another discoverer's request", true, "10.99.0.1", "10.99.0.2", Response(kCoapNon, kCoapGet, ""), false},
	    {"no CoAP at all", true, "10.99.0.1", "10.99.0.2", "hello", false},
	    {"our own adapter address", false, "10.99.0.2", "10.99.0.2", Response(kCoapAck, 205, "</x>"), false},
	    {"our own loopback", false, "127.0.0.1", "127.0.0.1", Response(kCoapAck, 205, "</x>"), false},
	};
	WIRING w;
	w.discovery.Open(true); // the namespace's real adapters
	ASSERT_FALSE(w.discovery.Sockets().empty());
	for(const CASE& c : cases) {
		// Each case must be judged on its own datagram, not on an answer left from the case
		// before.
		shell_.Answers.clear();
		ASSERT_TRUE(SendFrom(c.fromPeer ? nets_->Peer() : nets_->Ours(), c.from, c.to, kCoapPort, c.bytes)) << c.what;
		// A case that expects nothing uses up the whole 200 ms; one that expects an answer ends as
		// soon as it is recorded.
		bool handed = PollUntil([&] { w.discovery.Poll(); }, [&] { return !shell_.Answers.empty(); }, 200);
		EXPECT_EQ(handed, c.handed) << c.what;
		if(handed) {
			EXPECT_EQ(shell_.Answers[0].Sender, c.from) << c.what;
			EXPECT_EQ(shell_.Answers[0].Adapter, v0_) << c.what;
		}
	}
}

TEST_F(DiscoveryReceive, EachPollIsANonConfirmableGetWithAFreshMessageId)
{
	// A listener in the peer namespace, joined to the group on its end of the veth.
	SKT peer;
	{
		// The socket joined here remains in the peer namespace when this block ends, so it can be
		// read later from ours.
		NET_NAMESPACES::ENTER there(nets_->Peer());
		ASSERT_TRUE(there.Ok());
		// Looked up again because each namespace numbers its interfaces for itself; v0_ is valid
		// only for our end of the pair.
		int number = static_cast<int>(if_nametoindex("v0")) + 1;
		ASSERT_TRUE(peer.JoinGroup(kCoapPort, kGroupIpv4, "10.99.0.1", number, true, false)) << peer.LastError;
	}
	WIRING w;
	w.discovery.Open(true);
	std::vector<COAP_MSG> polls;
	for(int i = 0; i < 2; i++) {
		w.discovery.SendPoll();
		std::uint8_t buf[1500];
		std::string sender;
		int n = 0;
		// The peer joined only the IPv4 group, so it does not see a poll sent to an IPv6 group,
		// and each SendPoll yields one datagram here.
		PollUntil([&] { n = peer.Recv(buf, sizeof buf, &sender); }, [&] { return n > 0; });
		ASSERT_GT(n, 0) << "poll " << i << " did not arrive";
		EXPECT_EQ(sender, "10.99.0.2") << "sent from the socket's own adapter";
		COAP_MSG msg;
		// The decoder has to consume the datagram to its last byte, so nothing may trail the
		// message.
		ASSERT_EQ(CoapDecode(msg, buf, static_cast<size_t>(n)), static_cast<size_t>(n));
		polls.push_back(msg);
	}
	for(const COAP_MSG& m : polls) {
		EXPECT_EQ(m.Type, kCoapNon) << "RFC 7252 8.1: multicast requests are non-confirmable";
		EXPECT_EQ(m.Code, kCoapGet);
		EXPECT_EQ(m.UriPath, "/.well-known/core") << "two Uri-Path options";
		EXPECT_TRUE(m.Token.empty());
	}
	EXPECT_NE(polls[0].Id, polls[1].Id) << "a repeated id would be taken for a duplicate";
}

// The first value selects IPv6, the second opens the listeners. The test body and the name
// generator below both read them by position, so a change of order must be made in both.
class RealDiscovery : public NetNamespaceTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// The poll goes out of the socket's own adapter (there is no route to the group in the
// namespace), is non-confirmable (libcoap drops a confirmable multicast request), and the
// server's unicast answer arrives either on a discovery socket or, when the listeners are
// open, on the listener bound to the address the poll went out from.
TEST_P(RealDiscovery, ServerInThePeerNamespaceIsFound)
{
	const auto [ipv6, withListeners] = GetParam();
	// coap-server-notls joins one group only (its last -g).
	nets_->Spawn(nets_->Peer(), {"coap-server-notls", "-g", ipv6 ? kGroupIpv6Link : kGroupIpv4, "-G", "v0", "-v", "0"});
	WIRING w;
	// With a period of one second, each Tick after the first poll sends another. The repeated
	// polls in the waiting loop depend on this.
	w.discovery.Cfg.PollSecs = 1;
	w.discovery.Open(true);
	ASSERT_EQ(w.discovery.Sockets().size(), 2u) << "one per address of v0";
	if(withListeners)
		w.listeners.OpenAll();
	for(int i = 0; i < 3; i++)
		w.discovery.Tick(); // the first poll goes out on the third second
	// A step runs about every 10 ms, so every 30th repeats the poll roughly three times a second.
	// The counter lives in the lambda and keeps its value between calls.
	bool found = PollUntil(
	    [&, n = 0]() mutable {
		    w.discovery.Poll();
		    w.listeners.Poll();
		    // Until the server is up, repeat the poll now and then.
		    if(++n % 30 == 0)
			    w.discovery.Tick();
	    },
	    [&] { return !shell_.Answers.empty(); }, 9000); // servers wait up to 5 s (RFC 7252 8.2)
	ASSERT_TRUE(found) << "no answer from coap-server-notls";
	const DISCOVERY_ANSWER& a = shell_.Answers[0];
	// The link-local address is not known beforehand, so only its prefix is checked, while the
	// IPv4 address is fixed.
	if(ipv6)
		EXPECT_EQ(a.Sender.rfind("fe80::", 0), 0u) << a.Sender;
	else
		EXPECT_EQ(a.Sender, "10.99.0.1");
	EXPECT_EQ(a.Adapter, v0_);
	EXPECT_EQ(a.Msg.Code, 205u);
	EXPECT_NE(a.Msg.Payload.find("</"), std::string::npos) << a.Msg.Payload;
	const auto& own = w.discovery.OwnAddresses();
	// Repeated polls can bring several answers, so all of them are checked and not just the first.
	for(const DISCOVERY_ANSWER& other : shell_.Answers)
		EXPECT_EQ(std::find(own.begin(), own.end(), other.Sender), own.end())
		    << "from our own address " << other.Sender;
	if(withListeners) {
		for(const std::string& l : ListenerSet(w.listeners))
			EXPECT_EQ(l.find("closed"), std::string::npos) << l;
	}
}

// Two booleans combined give four runs, with names such as "Ipv6WithListeners".
INSTANTIATE_TEST_SUITE_P(Groups, RealDiscovery, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
	                         return std::string(std::get<0>(info.param) ? "Ipv6" : "Ipv4") +
	                                (std::get<1>(info.param) ? "WithListeners" : "DiscoverySocketsOnly");
                         });

using ListenersTest = NetNamespaceTest;

TEST_F(ListenersTest, OpenAllCoversEveryAllowedAddressAndPrunesClosedOnes)
{
	WIRING w;
	w.listeners.SetAdapterSource(
	    Fixed({Adapter("lo", 1, {"127.0.0.1", "::1"}), Adapter("lan", 5, {"192.168.1.5", "fe80::1"}),
	           Adapter("dock", 7, {"172.17.0.1"}), Adapter("wan", 8, {"10.0.0.8"})}));
	// Needs no addresses, since they play no part in the comparison with the filter.
	w.filter.Add(Adapter("dock", 7, {}));
	w.filter.Items.push_back({9, "wan", "Ethernet"}); // renumbered since: wan #8 stays enabled
	// Three addresses remain once loopback and dock are left out, each with a plain listener on
	// 5683 and a DTLS one on 5684, which makes six. Within an adapter the last address comes
	// first.
	w.listeners.OpenAll();
	// None of these addresses exists here, so none is bound; the set is what matters.
	const std::vector<std::string> expected = {"fe80::1#5:5683 closed",     "fe80::1#5:5684 dtls closed",
	                                           "192.168.1.5#5:5683 closed", "192.168.1.5#5:5684 dtls closed",
	                                           "10.0.0.8#8:5683 closed",    "10.0.0.8#8:5684 dtls closed"};
	EXPECT_EQ(ListenerSet(w.listeners), expected);
	w.listeners.OpenAll();
	EXPECT_EQ(ListenerSet(w.listeners), expected) << "unbound listeners are pruned before opening again";

	// No adapter source is set this time, so the real adapters of the namespace are used and the
	// listeners do get bound.
	WIRING real;
	real.listeners.OpenAll();
	const std::string mine = "10.99.0.2#" + std::to_string(v0_) + ":5683";
	auto set = ListenerSet(real.listeners);
	ASSERT_EQ(set.size(), 4u) << "plain and DTLS on the IPv4 and the link-local address of v0";
	EXPECT_EQ(set[2], mine);
	// Swaps the last digit of the port: ":5683" becomes ":5684 dtls".
	EXPECT_EQ(set[3], mine.substr(0, mine.size() - 1) + "4 dtls");
	EXPECT_TRUE(real.listeners.Sockets()[0]->Ipv6 && real.listeners.Sockets()[1]->Ipv6);
	real.listeners.CloseAll();
	real.listeners.OpenAll();
	EXPECT_EQ(ListenerSet(real.listeners), set) << "the closed ones are gone, the new ones open";
}

TEST_F(ListenersTest, DeviceDatagramReachesItsDeviceAndAStrangerLeavesTheListenerOpen)
{
	WIRING w;
	DEVICE* device = w.devices.Add();
	device->Cfg.IpAdr = "10.99.0.1";
	w.listeners.OpenAll();
	ASSERT_EQ(w.listeners.GetCount(), 4);
	const std::string bytes = Response(kCoapNon, 205, "1");
	auto poll = [&] { w.listeners.Poll(); };

	ASSERT_TRUE(SendFrom(nets_->Peer(), "10.99.0.1", "10.99.0.2", kCoapPort, bytes, kCoapPort));
	EXPECT_TRUE(PollUntil(poll, [&] { return device->RecvCnt == 1; }));

	ASSERT_TRUE(SendFrom(nets_->Peer(), "10.99.0.3", "10.99.0.2", kCoapPort, bytes, kCoapPort));
	// The condition is never true, so this polls for the full 100 ms and gives the stranger's
	// datagram time to arrive and be miscounted.
	PollUntil(
	    poll, [] { return false; }, 100);
	EXPECT_EQ(device->RecvCnt, 1);
	EXPECT_TRUE(shell_.Answers.empty()) << "no discovery socket: not a discovery answer";
	for(const std::string& l : ListenerSet(w.listeners))
		EXPECT_EQ(l.find("closed"), std::string::npos) << l;

	// These are the same bytes as the first time, message id included, and they are still expected
	// to raise the count to 2.
	ASSERT_TRUE(SendFrom(nets_->Peer(), "10.99.0.1", "10.99.0.2", kCoapPort, bytes, kCoapPort));
	EXPECT_TRUE(PollUntil(poll, [&] { return device->RecvCnt == 2; })) << "the listener still serves the device";
}

} // namespace
