// 1,000 devices over loopback against one responder thread: the main loop's CPU time per
// second while idle and while every device is polled every 10 s, the time from an answer
// leaving the responder to DeviceUpdated, and the memory per device. Beside it, in the
// same run, coap-client-notls's round trip to the same responder (process start included,
// as a user would run it).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/epoll.h>
#include <ctime>
#include <sys/wait.h>
#include <thread>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "base/shell.h"
#include "devices/device_list.h"
#include "net/poll_set.h"
#include "tests/support/recording_shell.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 1000;
// Durations of the main loop's steps, microseconds.
std::vector<double> g_poll, g_pollCpu, g_tick;

// Answers every confirmable request with a piggybacked 2.05 whose value alternates, so
// every answer changes the control's state; remembers when it answered each port.
class RESPONDER {
public:
	RESPONDER()
	{
		std::string lo = "127.0.0.1";
		(void)skt_.Open(0, false, false, &lo, 0);
		SOCK_ADDR a;
		a.Len = sizeof a.Storage;
		getsockname(skt_.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
		port_ = a.Port();
		ThePollSet().Remove(skt_.Handle); // served by its own thread, not the main loop
		thread_ = std::thread([this] { Run(); });
	}
	~RESPONDER()
	{
		stop_ = true;
		thread_.join();
	}
	int Port() const { return port_; }
	std::optional<Clock::time_point> SentTo(int port)
	{
		std::lock_guard g(lock_);
		auto it = sent_.find(port);
		if(it == sent_.end())
			return std::nullopt;
		return it->second;
	}

private:
	void Run()
	{
		std::uint8_t buf[2048];
		bool on = false;
		while(!stop_) {
			int n = skt_.Recv(buf, sizeof buf);
			if(n <= 0) {
				std::this_thread::sleep_for(std::chrono::microseconds(50));
				continue;
			}
			COAP_MSG req;
			if(!CoapDecode(req, buf, static_cast<size_t>(n)) || req.Type != kCoapCon)
				continue;
			COAP_MSG ans;
			ans.Init(kCoapAck, 205, req.Id);
			ans.Token = req.Token;
			ans.Payload = (on = !on) ? "on" : "off";
			std::string bytes = CoapEncode(ans);
			{
				std::lock_guard g(lock_);
				sent_[skt_.Addr.Port()] = Clock::now();
			}
			(void)skt_.Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
		}
	}
	SKT skt_;
	int port_ = 0;
	std::atomic<bool> stop_{false};
	std::thread thread_;
	std::mutex lock_;
	std::map<int, Clock::time_point> sent_;
};

double ThreadCpuMs()
{
	timespec ts{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The main loop as the application runs it: wait on the poll set, poll the devices when
// it is readable, tick them once a second.
void RunLoop(DEVICE_LIST& list, double seconds)
{
	int ep = epoll_create1(EPOLL_CLOEXEC);
	epoll_event ev{};
	ev.events = EPOLLIN;
	ev.data.fd = ThePollSet().Fd();
	epoll_ctl(ep, EPOLL_CTL_ADD, ThePollSet().Fd(), &ev);
	auto start = Clock::now(), nextTick = start + std::chrono::seconds(1);
	auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
	while(Clock::now() < end) {
		int wait =
		    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count());
		epoll_event out;
		if(epoll_wait(ep, &out, 1, std::max(wait, 0)) > 0) {
			ThePollSet().Drain();
			auto a = Clock::now();
			double c = ThreadCpuMs();
			list.PollAll();
			g_poll.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
			g_pollCpu.push_back((ThreadCpuMs() - c) * 1e3);
		}
		if(Clock::now() >= nextTick) {
			nextTick += std::chrono::seconds(1);
			auto a = Clock::now();
			list.TickAll();
			g_tick.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
		}
	}
	close(ep);
}

struct FIXTURE {
	RESPONDER responder;
	RECORDING_SHELL shell;
	std::vector<double> micros; // from a control's answer on the wire to its DeviceUpdated
	DEVICE_LIST list;
	size_t heapPerDevice = 0;

	explicit FIXTURE(int updatePeriod)
	{
		shell.Record = false;
		shell.OnUpdate = [this](DEVICE& d, int index) { Latency(d, index); };
		size_t before = mallinfo2().uordblks;
		for(int i = 0; i < kDevices; i++) {
			DEVICE* d = list.Add();
			d->Cfg.IpAdr = "127.0.0.1";
			d->Cfg.LoggingLevel = 0;
			d->PortOverride = responder.Port();
			DEVICE_CTRL& c = d->AddCtrl();
			c.Cfg.Node = "/v";
			c.Cfg.Type = 4;
			c.Cfg.UpdatePeriod = updatePeriod;
			c.StatusCountdown = updatePeriod > 1000 ? updatePeriod : 1 + i % 10; // spread the polls over the seconds
		}
		list.StartAll();
		RunLoop(list, 0.5); // resource lists answered, sockets open
		heapPerDevice = (mallinfo2().uordblks - before) / kDevices;
		micros.clear();
	}
	void Latency(DEVICE& d, int index)
	{
		auto now = Clock::now();
		if(index == 0)
			return;
		SOCK_ADDR a;
		a.Len = sizeof a.Storage;
		getsockname(d.Skt.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
		if(auto sent = responder.SentTo(a.Port()))
			micros.push_back(std::chrono::duration<double, std::micro>(now - *sent).count());
	}
	~FIXTURE()
	{
		for(int i = 0; i < list.GetCount(); i++)
			list.Get(i)->Stop();
		SetShell(nullptr);
	}
};

double Percentile(std::vector<double> v, double p)
{
	if(v.empty())
		return 0;
	std::sort(v.begin(), v.end());
	return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_MainLoopIdle(benchmark::State& state)
{
	FIXTURE f(100000);
	for(auto _ : state) {
		double cpu0 = ThreadCpuMs();
		auto t0 = Clock::now();
		RunLoop(f.list, 3);
		double wall = std::chrono::duration<double>(Clock::now() - t0).count();
		state.SetIterationTime(wall);
		state.counters["cpu_ms_per_s"] = (ThreadCpuMs() - cpu0) / wall;
	}
	state.counters["heap_bytes_per_device"] = static_cast<double>(f.heapPerDevice);
}

void BM_MainLoopPolling10s(benchmark::State& state)
{
	FIXTURE f(10);
	g_poll.clear();
	g_pollCpu.clear();
	g_tick.clear();
	for(auto _ : state) {
		double cpu0 = ThreadCpuMs();
		auto t0 = Clock::now();
		RunLoop(f.list, 10);
		double wall = std::chrono::duration<double>(Clock::now() - t0).count();
		state.SetIterationTime(wall);
		state.counters["cpu_ms_per_s"] = (ThreadCpuMs() - cpu0) / wall;
	}
	state.counters["pollall_p50_us"] = Percentile(g_poll, 0.5);
	state.counters["pollall_cpu_p50_us"] = Percentile(g_pollCpu, 0.5);
	state.counters["pollall_passes"] = static_cast<double>(g_poll.size());
	state.counters["tickall_p50_us"] = Percentile(g_tick, 0.5);
	state.counters["answers"] = static_cast<double>(f.micros.size());
	state.counters["arrival_to_update_p50_us"] = Percentile(f.micros, 0.5);
	state.counters["arrival_to_update_p99_us"] = Percentile(f.micros, 0.99);
}

// The anchor: coap-client-notls asking the same responder, start to exit.
void BM_CoapClientRoundTrip(benchmark::State& state)
{
	RESPONDER responder;
	std::string uri = "coap://127.0.0.1:" + std::to_string(responder.Port()) + "/v";
	std::vector<double> ms;
	for(auto _ : state) {
		const char* argv[] = {"coap-client-notls", "-m", "get", uri.c_str(), nullptr};
		posix_spawn_file_actions_t fa;
		posix_spawn_file_actions_init(&fa);
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
		auto t0 = Clock::now();
		pid_t pid;
		if(posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ) == 0)
			waitpid(pid, nullptr, 0);
		double s = std::chrono::duration<double>(Clock::now() - t0).count();
		posix_spawn_file_actions_destroy(&fa);
		state.SetIterationTime(s);
		ms.push_back(s * 1e3);
	}
	state.counters["round_trip_p50_ms"] = Percentile(ms, 0.5);
}

BENCHMARK(BM_MainLoopIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainLoopPolling10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoapClientRoundTrip)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
