// Many devices aimed at one responder: each device's socket, opened by its first send, has a
// port of its own, so every answer reaches the device that asked. (A socket that shares its
// port with a newer one hears nothing: the kernel hands every datagram to the newer socket.)

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>

#include "devices/device_list.h"
#include "net/fd_limit.h"
#include "net/poll_set.h"
#include "tests/devices/device_fixture.h"

namespace {

int LocalPort(const DEVICE& d)
{
	SOCK_ADDR a;
	a.Len = sizeof a.Storage;
	if(getsockname(d.Skt.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len) != 0)
		return 0;
	return a.Port();
}

// With a thousand sockets among the system's ~28,000 ephemeral ports, two drawn alike are all
// but certain (about 18 pairs on average) unless the kernel keeps every port to one socket.
constexpr int kPortDevices = 1000;

TEST(DevicePorts, EveryDeviceOfManyOnOneResponderGetsItsOwnAnswer)
{
	const long descriptors = RaiseDescriptorLimit(); // -1: no limit
	ASSERT_TRUE(descriptors < 0 || descriptors > kPortDevices + 64) << "descriptors for a socket per device";
	RECORDING_SHELL shell;
	shell.Record = false;
	FAKE_CLOCK clock;
	RESPONDER peer;
	DEVICE_LIST list(clock);
	// Every request, with the address it came from; answered only once all were sent, as a
	// responder busy with a burst answers while later devices are still opening sockets.
	std::vector<std::pair<COAP_MSG, SOCK_ADDR>> asked;
	auto collect = [&] {
		COAP_MSG m;
		while(peer.Next(m))
			asked.emplace_back(m, peer.Skt.Addr);
	};
	for(int i = 0; i < kPortDevices; i++) {
		DEVICE* d = list.Add();
		AimAt(*d, peer);
		d->Cfg.PollingPeriod = 1000;
		d->Cfg.LoggingLevel = 0;
		d->Start(); // one at a time, read at once: the responder's queue never overflows
		ASSERT_GE(d->Skt.Handle, 0) << "device " << i << " has a socket";
		collect();
	}
	ASSERT_TRUE(RunUntil([&] { return asked.size() >= kPortDevices; }, 5, collect, [] {}))
	    << asked.size() << " of " << kPortDevices << " requests arrived";

	// Each answer names the port its request came from.
	for(auto& [req, from] : asked) {
		peer.Skt.Addr = from;
		peer.Reply(AnswerTo(req, 205, "</from" + std::to_string(from.Port()) + ">", 40));
	}
	auto answered = [&] {
		for(int i = 0; i < kPortDevices; i++)
			if(list.Get(i)->LinkText.empty())
				return false;
		return true;
	};
	bool all = RunUntil(
	    answered, 5, [] { ThePollSet().Dispatch(); }, [] {});

	std::map<int, int> devicesOnPort;
	for(int i = 0; i < kPortDevices; i++)
		devicesOnPort[LocalPort(*list.Get(i))]++;
	std::string wrong;
	int lost = 0, shared = 0;
	for(int i = 0; i < kPortDevices; i++) {
		const DEVICE& d = *list.Get(i);
		int port = LocalPort(d);
		shared += devicesOnPort[port] > 1;
		if(d.LinkText.empty())
			lost++;
		else if(d.LinkText != "</from" + std::to_string(port) + ">")
			wrong += " device " + std::to_string(i) + " on port " + std::to_string(port) + " took " + d.LinkText + ";";
	}
	EXPECT_EQ(shared, 0) << "devices whose socket shares its port with another's";
	EXPECT_TRUE(all) << lost << " devices never heard their answer";
	EXPECT_EQ(wrong, "") << "answers taken by another device";
}

} // namespace
