// The SQL event log under a steady load: 10,000 lines a second into a private MariaDB server
// for a minute (--seconds=N for a shorter run), paced like events arriving. What matters is
// the caller's side: the longest time one Insert held the caller (the GUI thread) and
// whether every row arrived. Beside it the anchor, the same lines at the same pace written
// to the log file. Run from a release build: build/release/bench/sql_log_bench --seconds=60

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>

#include "eventlog/event_log_file.h"
#include "eventlog/sql_log.h"
#include "app/sql_backend.h"
#include "base/format.h"
#include "tests/app/mariadb_instance.h"
#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

int gSeconds = 60;
constexpr int kLinesPerSecond = 10'000;
constexpr int kLinesPerMs = kLinesPerSecond / 1000;

std::string Message(int i)
{
	return Format("Kitchen light [192.168.1.20] <3311/0/5850> value %d", i);
}

// Runs `line` for every line at the pace, the longest single call in microseconds;
// `overOneMs` counts the calls that took longer than a millisecond.
template <class LINE>
double Paced(int lines, LINE line, double& overOneMs)
{
	Clock::duration longest{};
	overOneMs = 0;
	const Clock::time_point start = Clock::now();
	for(int i = 0; i < lines; ++i) {
		if(i % kLinesPerMs == 0)
			std::this_thread::sleep_until(start + std::chrono::milliseconds(i / kLinesPerMs));
		const Clock::time_point before = Clock::now();
		line(i);
		const Clock::duration took = Clock::now() - before;
		longest = std::max(longest, took);
		if(took > std::chrono::milliseconds(1))
			++overOneMs;
	}
	return std::chrono::duration<double, std::micro>(longest).count();
}

void BM_SqlLogIntoMariaDb(benchmark::State& state)
{
	MARIADB_INSTANCE server;
	if(!server.Ready()) {
		state.SkipWithError(server.Failure().c_str());
		return;
	}
	const int lines = gSeconds * kLinesPerSecond;
	for(auto _ : state) {
		SQL_LOG log;
		log.Cfg = SQL_CFG{.Type = kSqlMySql,
		                  .DataBase = "iot",
		                  .Host = server.Socket(),
		                  .User = MARIADB_INSTANCE::kUser,
		                  .Pwd = MARIADB_INSTANCE::kPassword,
		                  .PwdUnread = {}};
		log.SetBackend(MakeQtSqlBackend,
		               [](const std::string& failure) { std::fprintf(stderr, "%s\n", failure.c_str()); });
		log.Connect();
		const LOCAL_TIME when = SystemClock().LocalNow();
		double over = 0;
		state.counters["max_enqueue_us"] = Paced(
		    lines, [&](int i) { (void)log.Insert("Kitchen", "Event", Message(i), when); }, over);
		state.counters["calls_over_1ms"] = over;
		const Clock::time_point end = Clock::now();
		WaitUntil([&] { return log.Idle(); }, std::chrono::seconds(600));
		state.counters["drain_after_s"] = std::chrono::duration<double>(Clock::now() - end).count();
		state.counters["dropped"] = static_cast<double>(log.Dropped());
	}
	state.counters["rows_sent"] = lines;
	state.counters["rows_arrived"] = std::stod("0" + server.Query("SELECT COUNT(*) FROM IOT_LOG"));
}

void BM_FileLogAnchor(benchmark::State& state)
{
	const std::string folder = std::filesystem::temp_directory_path().string() + Format("/sql_log_bench.%d", getpid());
	const int lines = gSeconds * kLinesPerSecond;
	for(auto _ : state) {
		EVENT_LOG_FILE file;
		file.SetFolder(folder);
		file.Open();
		const LOCAL_TIME now = file.Now();
		double over = 0;
		state.counters["max_enqueue_us"] = Paced(
		    lines, [&](int i) { file.Write(Format("2027/01/05 07:08:09\tKitchen\tEvent\t%s", Message(i)), now); },
		    over);
		state.counters["calls_over_1ms"] = over;
		file.Close();
	}
	state.counters["rows_sent"] = lines;
	std::filesystem::remove_all(folder);
}

BENCHMARK(BM_SqlLogIntoMariaDb)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FileLogAnchor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
	// The Qt SQL drivers are plugins, which only an application object loads.
	QCoreApplication app(argc, argv);
	for(int i = 1; i < argc; ++i) {
		if(std::strncmp(argv[i], "--seconds=", 10) == 0) {
			gSeconds = std::max(1, std::atoi(argv[i] + 10));
			for(int j = i; j + 1 < argc; ++j)
				argv[j] = argv[j + 1];
			--argc;
			--i;
		}
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
