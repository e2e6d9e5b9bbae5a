// The event log under load: lines through Log into the list and the log file (one write per
// line on a descriptor opened for appending), beside two anchors: a plain buffered file write
// of the same lines, and one write per line on an appending descriptor, the least a line
// that survives a crash of the process costs. Run from a release build:
// build/release/bench/log_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <optional>
#include <string>
#include <unistd.h>

#include <QApplication>

#include "eventlog/event_log_file.h"
#include "eventlog/log_file.h"
#include "base/text_utils.h"
#include "app/log_model.h"
#include "app/log_win.h"
#include "base/format.h"
#include "base/shell.h"
#include "tests/support/recording_shell.h"

namespace {

constexpr int kLines = 1'000'000;

std::string BenchFolder()
{
	return std::filesystem::temp_directory_path().string() + Format("/log_bench.%d", getpid());
}

std::string Message(int i)
{
	return Format("Kitchen light [192.168.1.20] <3311/0/5850> value %d", i);
}

// The main window's Log without its SQL log: outside text escaped, then a row of the list
// and a line of the log file.
class LOG_SHELL : public RECORDING_SHELL {
public:
	LOG_SHELL(LOG_WIN& log, EVENT_LOG_FILE& file) : log_(log), file_(file) { Record = false; }
	// Hot: every logged line runs through here (the hot functions sit together in the program).
	[[gnu::hot]] void Log(const std::string& source, const std::string& type, const std::string& message,
	                      std::optional<std::int64_t>) override
	{
		const LOCAL_TIME now = file_.Now();
		std::string escaped[3];
		file_.Write(log_.AddLine(WithControlsEscaped(source, escaped[0]), WithControlsEscaped(type, escaped[1]),
		                         WithControlsEscaped(message, escaped[2]), now),
		            now);
	}

private:
	LOG_WIN& log_;
	EVENT_LOG_FILE& file_;
};

// state.range(0): 1 when the list is shown, as the main window's list is; a shown list lays
// out and scrolls after each batch. state.range(1): rows already in the list, as after a
// long run (at kMaxLogRows the list drops its oldest rows as new ones come).
void BM_LogIntoListAndFile(benchmark::State& state)
{
	const std::string folder = BenchFolder();
	std::filesystem::create_directories(folder);
	LOG_WIN log;
	log.SetColumns("Ferrowick", true);
	if(state.range(0) == 1) {
		log.resize(800, 400);
		log.show();
	}
	for(int i = 0; i < state.range(1); ++i)
		log.Model().Append("2027/01/05 09:00:00", "Kitchen", "Event", Message(i));
	QCoreApplication::processEvents();
	EVENT_LOG_FILE file;
	file.SetFolder(folder);
	file.Open();
	LOG_SHELL shell(log, file);
	int i = 0;
	for(auto _ : state) {
		Log("Kitchen", "Event", Message(i++));
		// An event-loop turn per 100 lines: the list takes its rows in batches.
		if(i % 100 == 0)
			QCoreApplication::processEvents();
	}
	QCoreApplication::processEvents();
	SetShell(nullptr);
	file.Close();
	state.counters["rows"] = log.RowCount();
	std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogIntoListAndFile)
    ->ArgNames({"shown", "rows"})
    ->ArgsProduct({{0, 1}, {0, 10'000, 100'000, kMaxLogRows}})
    ->Iterations(kLines)
    ->Unit(benchmark::kMicrosecond);

// The anchor: the same file lines through a buffered stdio stream, flushed once at the end.
void BM_PlainBufferedFileWrite(benchmark::State& state)
{
	const std::string folder = BenchFolder();
	std::filesystem::create_directories(folder);
	std::FILE* file = std::fopen((folder + "/plain.Log").c_str(), "a");
	const std::string_view source = "Kitchen";
	int i = 0;
	for(auto _ : state) {
		const std::string line = LogFileLine("2027/01/05 10:00:00", &source, "Event", Message(i++));
		std::fwrite(line.data(), 1, line.size(), file);
	}
	std::fclose(file);
	std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlainBufferedFileWrite)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

// The second anchor: the same file lines, each with one write on a descriptor opened for
// appending.
void BM_AppendWritePerLine(benchmark::State& state)
{
	const std::string folder = BenchFolder();
	std::filesystem::create_directories(folder);
	const int fd = ::open((folder + "/append.Log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
	const std::string_view source = "Kitchen";
	int i = 0;
	for(auto _ : state) {
		const std::string line = LogFileLine("2027/01/05 10:00:00", &source, "Event", Message(i++));
		if(::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
			state.SkipWithError("write failed");
	}
	::close(fd);
	std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendWritePerLine)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

// The process's resident bytes.
double ResidentBytes()
{
	long pages = 0;
	long resident = 0;
	if(std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
		if(std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose(statm);
	}
	return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Bytes one row of the list costs, for a typical line: heap and the list's own pages.
void BM_ListMemoryPerRow(benchmark::State& state)
{
	for(auto _ : state) {
		const size_t heapBefore = mallinfo2().uordblks;
		const double residentBefore = ResidentBytes();
		LOG_MODEL model;
		model.SetShowSource(true);
		for(int i = 0; i < kMaxLogRows; ++i)
			model.Append("2027/01/05 10:00:00", "Kitchen", "Event", Message(i));
		state.counters["heap_bytes_per_row"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / kMaxLogRows;
		state.counters["resident_bytes_per_row"] = (ResidentBytes() - residentBefore) / kMaxLogRows;
	}
}
BENCHMARK(BM_ListMemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	qputenv("QT_QPA_PLATFORM", "offscreen");
	QApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
