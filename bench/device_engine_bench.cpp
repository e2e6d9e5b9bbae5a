// 1,000 devices over loopback against one responder thread: the main loop's CPU time per
// second while idle and while every device is polled every 10 s, the time from an answer
// leaving the responder to DeviceUpdated, and the memory per device. The main loop steps
// the devices as the application does, each at its slot of the second; beside it, in the
// same run, the same devices stepped all at once every second (with the readiness checks
// between senders, and without them, reading every socket per wake-up), and
// coap-client-notls's round trip to the same responder (process start included, as a user
// would run it). Run it pinned to two quiet CPUs (taskset -c A,B): the main loop takes the
// first, the responders the second, as a device on the network would not share our CPU.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <ctime>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "base/clock.h"
#include "base/shell.h"
#include "devices/device_list.h"
#include "net/fd_limit.h"
#include "net/poll_set.h"
#include "tests/support/recording_shell.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 1000;
// Durations of the main loop's steps, microseconds.
std::vector<double> g_poll, g_pollCpu, g_tick;
// The CPUs the run may use: the main loop runs on the first, the responders on the last.
cpu_set_t g_cpus;

void PinTo(bool last)
{
	int chosen = -1;
	for(int c = 0; c < CPU_SETSIZE; c++)
		if(CPU_ISSET(c, &g_cpus) && (chosen < 0 || last))
			chosen = c;
	if(chosen < 0)
		return;
	cpu_set_t one;
	CPU_ZERO(&one);
	CPU_SET(chosen, &one);
	pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

// Answers every confirmable request with a piggybacked 2.05 whose value alternates per
// device, so every answer changes the control's state; remembers when it answered each
// port.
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
		thread_ = std::thread([this] {
			PinTo(true);
			Run();
		});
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
		std::map<int, bool> on; // per device port
		while(!stop_) {
			int n = skt_.Recv(buf, sizeof buf);
			if(n <= 0) {
				// Sleeps until a request comes, as a device does.
				pollfd p{skt_.Handle, POLLIN, 0};
				(void)poll(&p, 1, 20);
				continue;
			}
			COAP_MSG req;
			if(!CoapDecode(req, buf, static_cast<size_t>(n)) || req.Type != kCoapCon)
				continue;
			COAP_MSG ans;
			ans.Init(kCoapAck, 205, req.Id);
			ans.Token = req.Token;
			bool& value = on[skt_.Addr.Port()];
			ans.Payload = (value = !value) ? "on" : "off";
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

// A main loop: wait on the poll set until it is readable or the step is due; `read` when it
// is readable, `step` when it is due, which says in how many milliseconds it is due again.
void Loop(double seconds, const std::function<void()>& read, const std::function<std::int64_t()>& step)
{
	int ep = epoll_create1(EPOLL_CLOEXEC);
	epoll_event ev{};
	ev.events = EPOLLIN;
	ev.data.fd = ThePollSet().Fd();
	epoll_ctl(ep, EPOLL_CTL_ADD, ThePollSet().Fd(), &ev);
	auto start = Clock::now(), due = start;
	auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
	while(Clock::now() < end) {
		auto wake = std::min(due, end);
		int wait = static_cast<int>(
		    std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now() + std::chrono::microseconds(999))
		        .count());
		epoll_event out;
		if(epoll_wait(ep, &out, 1, std::max(wait, 0)) > 0) {
			auto a = Clock::now();
			double c = ThreadCpuMs();
			read();
			g_poll.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
			g_pollCpu.push_back((ThreadCpuMs() - c) * 1e3);
		}
		if(auto a = Clock::now(); a >= due) {
			std::int64_t next = step();
			auto b = Clock::now();
			g_tick.push_back(std::chrono::duration<double, std::micro>(b - a).count());
			due = b + std::chrono::milliseconds(next < 0 ? 1000 : next);
		}
	}
	close(ep);
}

// `pass` once a second, on the second.
std::function<std::int64_t()> EverySecond(std::function<void()> pass)
{
	auto next = std::make_shared<Clock::time_point>(Clock::now());
	return [next, pass] {
		pass();
		*next += std::chrono::seconds(1);
		return std::max<std::int64_t>(
		    std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count(), 0);
	};
}

// The main loop as the application runs it: the owners of the sockets that are ready read
// them; the devices step at their slots of the second, the ready sockets read between
// senders; the status refresh runs once per turn that changed something.
void RunLoop(DEVICE_LIST& list, double seconds)
{
	Loop(
	    seconds,
	    [&] {
		    ThePollSet().Dispatch();
		    (void)list.TakeChanged();
	    },
	    [&] {
		    std::int64_t wait = list.TickDue([] { ThePollSet().Dispatch(); });
		    (void)list.TakeChanged();
		    return wait;
	    });
}

// An anchor: the same, but every device steps at once on the second.
void RunLoopOneBurst(DEVICE_LIST& list, double seconds)
{
	Loop(
	    seconds,
	    [&] {
		    ThePollSet().Dispatch();
		    (void)list.TakeChanged();
	    },
	    EverySecond([&] {
		    list.TickAll([] { ThePollSet().Dispatch(); });
		    (void)list.TakeChanged();
	    }));
}

// The first anchor: the loop as it was, one poll(2) over every device's socket per wake-up
// and the whole per-second pass in one burst.
void RunLoopPassOverAll(DEVICE_LIST& list, double seconds)
{
	Loop(
	    seconds,
	    [&] {
		    ThePollSet().Drain();
		    list.PollAll();
	    },
	    EverySecond([&] { list.TickAll(); }));
}

struct FIXTURE {
	RESPONDER responder;
	RECORDING_SHELL shell;
	std::vector<double> micros; // from a control's answer on the wire to its DeviceUpdated
	DEVICE_LIST list;
	size_t heapPerDevice = 0;

	explicit FIXTURE(int updatePeriod, int devices = kDevices, int controls = 1)
	{
		shell.Record = false;
		shell.OnUpdate = [this](DEVICE& d, int index) { Latency(d, index); };
		size_t before = mallinfo2().uordblks;
		for(int i = 0; i < devices; i++) {
			DEVICE* d = list.Add();
			d->Cfg.Name = "Device " + std::to_string(i);
			d->Cfg.IpAdr = "127.0.0.1";
			d->Cfg.LoggingLevel = 0;
			d->PortOverride = responder.Port();
			for(int k = 0; k < controls; k++) {
				DEVICE_CTRL& c = d->AddCtrl();
				c.Cfg.Name = "Control " + std::to_string(k);
				c.Cfg.Node = "/v" + std::to_string(k);
				c.Cfg.Type = 4;
				c.Cfg.UpdatePeriod = updatePeriod;
				// Spread the polls over the seconds.
				c.StatusCountdown = updatePeriod > 1000 ? updatePeriod : 1 + (i + k * 3) % updatePeriod;
				// A control that has had a value, as after the first round of polls: the
				// first value of a run also sets up the control's statistics.
				c.Averages.AddSample(0, SystemClock().LocalNow());
			}
		}
		list.StartAll();
		// Resource lists answered, sockets open: the start-up burst is over.
		for(int i = 0; i < 20 && !Settled(); i++)
			RunLoop(list, 0.5);
		heapPerDevice = (mallinfo2().uordblks - before) / static_cast<size_t>(devices);
		micros.clear();
	}
	bool Settled() const
	{
		for(int i = 0; i < list.GetCount(); i++)
			if(list.Get(i)->InFlightId != -1)
				return false;
		return true;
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

template <void (*LOOP)(DEVICE_LIST&, double)>
void MainLoopPolling10s(benchmark::State& state)
{
	FIXTURE f(10);
	g_poll.clear();
	g_pollCpu.clear();
	g_tick.clear();
	for(auto _ : state) {
		double cpu0 = ThreadCpuMs();
		auto t0 = Clock::now();
		LOOP(f.list, 10);
		double wall = std::chrono::duration<double>(Clock::now() - t0).count();
		state.SetIterationTime(wall);
		state.counters["cpu_ms_per_s"] = (ThreadCpuMs() - cpu0) / wall;
	}
	state.counters["poll_p50_us"] = Percentile(g_poll, 0.5);
	state.counters["poll_cpu_p50_us"] = Percentile(g_pollCpu, 0.5);
	state.counters["poll_turns"] = static_cast<double>(g_poll.size());
	state.counters["step_p50_us"] = Percentile(g_tick, 0.5);
	state.counters["step_max_us"] = Percentile(g_tick, 1);
	state.counters["answers"] = static_cast<double>(f.micros.size());
	state.counters["arrival_to_update_p50_us"] = Percentile(f.micros, 0.5);
	state.counters["arrival_to_update_p99_us"] = Percentile(f.micros, 0.99);
}

void BM_MainLoopPolling10s(benchmark::State& state)
{
	MainLoopPolling10s<RunLoop>(state);
}

void BM_OneBurstPolling10s(benchmark::State& state)
{
	MainLoopPolling10s<RunLoopOneBurst>(state);
}

void BM_PassOverAllPolling10s(benchmark::State& state)
{
	MainLoopPolling10s<RunLoopPassOverAll>(state);
}

// 10,000 devices of 4 controls each: heap per device, idle CPU, and the reaction while
// every control is polled every 60 s (about 670 answers a second). The configuration
// save at this size is measured in config_scale_bench.
template <void (*LOOP)(DEVICE_LIST&, double)>
void TenThousandDevices(benchmark::State& state)
{
	constexpr int kMany = 10000;
	std::unique_ptr<FIXTURE> idle = std::make_unique<FIXTURE>(100000, kMany, 4);
	for(auto _ : state) {
		double cpu0 = ThreadCpuMs();
		auto t0 = Clock::now();
		LOOP(idle->list, 5);
		double wall = std::chrono::duration<double>(Clock::now() - t0).count();
		state.SetIterationTime(wall);
		state.counters["idle_cpu_ms_per_s"] = (ThreadCpuMs() - cpu0) / wall;
	}
	state.counters["heap_bytes_per_device"] = static_cast<double>(idle->heapPerDevice);
	idle.reset();
	FIXTURE busy(60, kMany, 4);
	double cpu0 = ThreadCpuMs();
	LOOP(busy.list, 10);
	state.counters["busy_cpu_ms_per_s"] = (ThreadCpuMs() - cpu0) / 10;
	state.counters["answers"] = static_cast<double>(busy.micros.size());
	state.counters["arrival_to_update_p50_us"] = Percentile(busy.micros, 0.5);
	state.counters["arrival_to_update_p99_us"] = Percentile(busy.micros, 0.99);
}

void BM_TenThousandDevices(benchmark::State& state)
{
	TenThousandDevices<RunLoop>(state);
}

void BM_TenThousandDevicesOneBurst(benchmark::State& state)
{
	TenThousandDevices<RunLoopOneBurst>(state);
}

// One per-second pass over 10,000 idle devices of 4 controls each, nothing due: what the
// countdowns cost the main loop every second. Each device is followed by a block as large
// as an open socket's buffers, so the devices lie as far apart as in the application.
void BM_TickPassTenThousandIdle(benchmark::State& state)
{
	constexpr int kMany = 10000;
	RECORDING_SHELL shell;
	shell.Record = false;
	DEVICE_LIST list;
	std::vector<std::unique_ptr<char[]>> spacers;
	for(int i = 0; i < kMany; i++) {
		DEVICE* d = list.Add();
		for(int k = 0; k < 4; k++)
			d->AddCtrl().StatusCountdown = 1 << 30;
		d->Started = true;
		d->ReqType = kReqIdle;
		d->KeepAliveCountdown = 1 << 30;
		d->CurCtrl = d->Ctrls[0].ID;
		spacers.push_back(std::make_unique<char[]>(30000));
	}
	int checks = 0;
	for(auto _ : state)
		list.TickAll([&] { checks++; });
	state.counters["readiness_checks_per_pass"] =
	    static_cast<double>(checks) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
	SetShell(nullptr);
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
BENCHMARK(BM_OneBurstPolling10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOverAllPolling10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDevices)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDevicesOneBurst)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickPassTenThousandIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoapClientRoundTrip)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	RaiseDescriptorLimit(); // ten thousand device sockets
	sched_getaffinity(0, sizeof g_cpus, &g_cpus);
	PinTo(false);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
