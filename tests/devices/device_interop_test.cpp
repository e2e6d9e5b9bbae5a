// A real device: libcoap's coap-server-notls on 127.0.0.1 and a free port, started and
// stopped by the test.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

#include "devices/device.h"
#include "tests/devices/device_fixture.h"

extern char** environ;

namespace {

int FreeUdpPort()
{
	RESPONDER probe;
	return probe.Port();
}

class COAP_SERVER {
public:
	explicit COAP_SERVER(int port) : port_(port) { Start(); }
	~COAP_SERVER() { Stop(); }
	// Starts the server and waits until it answers a CoAP ping (RFC 7252 section 4.3: an
	// empty confirmable message is answered with a Reset); a port taken meanwhile by someone
	// else makes the first start fail, and another free port is tried.
	void Start(bool samePort = false)
	{
		for(int attempt = 0; attempt < 5; attempt++) {
			Spawn();
			if(Answers())
				return;
			Stop();
			if(!samePort)
				port_ = FreeUdpPort();
		}
		ADD_FAILURE() << "coap-server-notls did not start";
	}
	bool Answers()
	{
		RESPONDER probe;
		COAP_MSG ping;
		ping.Init(kCoapCon, 0, 0x7777);
		std::string bytes = CoapEncode(ping);
		std::string to = "127.0.0.1";
		for(int i = 0; i < 40; i++) {
			(void)probe.Skt.SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &to, port_, 0);
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			COAP_MSG reply;
			if(probe.Next(reply) && reply.Id == 0x7777)
				return true;
		}
		return false;
	}
	void Spawn()
	{
		std::string p = std::to_string(port_);
		const char* argv[] = {"coap-server-notls", "-A", "127.0.0.1", "-p", p.c_str(), "-d", "10", "-v", "0", nullptr};
		posix_spawn_file_actions_t fa;
		posix_spawn_file_actions_init(&fa);
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
		ASSERT_EQ(posix_spawnp(&pid_, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ), 0);
		posix_spawn_file_actions_destroy(&fa);
	}
	void Stop()
	{
		if(pid_ > 0) {
			kill(pid_, SIGTERM);
			waitpid(pid_, nullptr, 0);
			pid_ = -1;
		}
	}
	// Runs coap-client-notls against the server (a PUT of `data` to `path`).
	void Put(const std::string& path, const std::string& data)
	{
		std::string uri = "coap://127.0.0.1:" + std::to_string(port_) + "/" + path;
		const char* argv[] = {"coap-client-notls", "-m", "put", "-b", "1024", "-e", data.c_str(), uri.c_str(), nullptr};
		pid_t pid;
		ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
		waitpid(pid, nullptr, 0);
	}
	int Port() const { return port_; }

private:
	int port_;
	pid_t pid_ = -1;
};

struct Interop : ::testing::Test {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	COAP_SERVER server{FreeUdpPort()};
	DEVICE dev{clock};

	void SetUp() override
	{
		dev.Cfg.IpAdr = "127.0.0.1";
		dev.PortOverride = server.Port();
		dev.Cfg.PollingPeriod = 1000;
		dev.Cfg.LoggingLevel = 4;
	}
	// Polls the device (and ticks it once a wall second) until `done` or `seconds` pass.
	bool Until(const std::function<bool()>& done, double seconds = 5)
	{
		return RunUntil(done, seconds, [&] { dev.Poll(); },
		                [&] {
			                clock.Advance(1);
			                dev.Tick();
		                });
	}
	bool Idle()
	{
		return Until([&] { return dev.InFlightId == -1 && dev.Queue.empty(); });
	}
};

TEST_F(Interop, ResourceListAndObservedTime)
{
	DEVICE_CTRL& t = dev.AddCtrl();
	t.Cfg.Node = "/time";
	t.Cfg.UpdatePeriod = -1;
	dev.Start();
	ASSERT_TRUE(Until([&] { return !dev.LinkText.empty(); }));
	std::set<std::string> paths;
	for(const auto& r : dev.Resources)
		paths.insert(r.Path);
	EXPECT_TRUE(paths.count("/time") && paths.count("/example_data") && paths.count("/async"));
	EXPECT_TRUE(dev.Ctrls[0].ObserveOn);
	// The clock notifies every second; acknowledged notifications are never resent.
	Until([] { return false; }, 4.5);
	std::vector<std::string> updates;
	for(const auto& l : shell.Lines)
		if(l.Message.rfind("Resource updated - ", 0) == 0)
			updates.push_back(l.Message);
	EXPECT_GE(updates.size(), 3u);
	EXPECT_EQ(std::set<std::string>(updates.begin(), updates.end()).size(), updates.size()) << "a resent notification";
	EXPECT_GT(dev.Ctrls[0].LastUpdate, 0);
}

TEST_F(Interop, BlocksSeparateAnswersAndCommands)
{
	std::string big;
	for(int i = 0; big.size() < 2600; i++)
		big += std::to_string(i) + ",";
	server.Put("example_data", big);
	DEVICE_CTRL& data = dev.AddCtrl();
	data.Cfg.Node = "/example_data";
	DEVICE_CTRL& dyn = dev.AddCtrl();
	dyn.Cfg.Node = "/dyn";
	dyn.Cfg.Type = 4;
	dev.Start();
	ASSERT_TRUE(Idle());

	int sent = dev.SentCnt;
	dev.QueryStatus(0);
	ASSERT_TRUE(Idle());
	EXPECT_EQ(dev.SentCnt - sent, 3) << "three blocks";
	EXPECT_EQ(dev.Ctrls[0].ValueText, "0") << "the value token of the joined body";
	EXPECT_EQ(dev.Ctrls[0].RxFormat, 0);

	std::string answer;
	dev.OnQueryResult = [&](const std::string& text) { answer = text; };
	dev.Query("async", "2");
	ASSERT_TRUE(Until([&] { return !answer.empty(); }, 6)) << "the separate answer was lost";

	dev.SendCommand("on", 1, kCmdManual, 0, 0);
	ASSERT_TRUE(Idle());
	dev.QueryStatus(1);
	ASSERT_TRUE(Idle());
	EXPECT_EQ(dev.Ctrls[1].ValueText, "on");
	EXPECT_EQ(dev.Ctrls[1].State, 1);
}

TEST_F(Interop, OfflineWhenStoppedAndBackWhenRestarted)
{
	dev.Cfg.RespTimeout = 1;
	dev.Cfg.RetryCnt = 2;
	dev.Start();
	ASSERT_TRUE(Idle());
	server.Stop();
	dev.KeepAlive();
	ASSERT_TRUE(Until([&] { return dev.Offline; }, 5));
	EXPECT_TRUE(shell.Has("Device [127.0.0.1] has stopped responding"));
	server.Start(true);
	dev.KeepAlive();
	ASSERT_TRUE(Until([&] { return !dev.Offline; }, 5));
	EXPECT_TRUE(shell.Has("Device is responding again"));
}

} // namespace
