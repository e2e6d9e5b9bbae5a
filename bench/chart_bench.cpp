// The value chart of a one-million-sample file: read, sorted, thinned to the pixel columns
// and drawn up to the first paint of the shown window (offscreen), beside the time to
// read the same file alone (its anchor), in one run. The target: under one second.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "devices/averages.h"
#include "devices/sample_file.h"
#include "ui/devices/with_device_chart_win.h"

namespace {

constexpr int kSamples = 1'000'000;

// One sample every 7 seconds, every thousandth written late (as SenML record times make
// them), so that the read has to sort; removed when the program ends.
struct SAMPLE_FILE {
	std::string path =
	    (std::filesystem::temp_directory_path() / ("ferrowick_chart_bench_" + std::to_string(getpid()) + ".Data"))
	        .string();
	SAMPLE_FILE()
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		const std::int64_t t = CivilSeconds(LOCAL_TIME{2026, 1, 1, 0, 0, 0, 4});
		std::string block;
		for(int i = 0; i < kSamples; i++) {
			const std::int64_t at = t + i * 7 - (i % 1000 == 0 ? 600 : 0);
			block += SampleLine(CivilTime(at), (i % 5000) * 0.25 - 300 + (i == kSamples / 2 ? 5000 : 0));
			if(block.size() > (1 << 20)) {
				out << block;
				block.clear();
			}
		}
		out << block;
	}
	~SAMPLE_FILE() { std::filesystem::remove(path); }
};

const std::string& SampleFile()
{
	static SAMPLE_FILE file;
	return file.path;
}

void BM_ReadSampleFileAlone(benchmark::State& state)
{
	const std::string& path = SampleFile();
	for(auto _ : state) {
		double largest = 0, smallest = 0;
		std::vector<CHART_POINT> points = ReadSampleFile(path, largest, smallest);
		if(points.size() != kSamples)
			state.SkipWithError("wrong count");
		benchmark::DoNotOptimize(points.data());
	}
}

void BM_OpenValueChartToFirstPaint(benchmark::State& state)
{
	const std::string& path = SampleFile();
	for(auto _ : state) {
		double largest = 0, smallest = 0;
		std::vector<CHART_POINT> points = ReadSampleFile(path, largest, smallest);
		WithDeviceChartWin w("Bench", "Cel", std::move(points), largest, smallest, 0);
		w.resize(800, 500);
		w.show();
		QCoreApplication::processEvents();
		QPixmap painted = w.grab();
		benchmark::DoNotOptimize(painted.cacheKey());
		w.done(0);
	}
}

// With the whole series in view, one step of zoom: every sample goes through the
// thinning, then the chart paints.
void BM_ZoomOverTheWholeSeries(benchmark::State& state)
{
	double largest = 0, smallest = 0;
	WithDeviceChartWin w("Bench", "Cel", ReadSampleFile(SampleFile(), largest, smallest), largest, smallest, 0);
	w.resize(800, 500);
	w.show();
	QCoreApplication::processEvents();
	QToolButton* expand = w.findChild<QToolButton*>("Expand");
	QToolButton* contract = w.findChild<QToolButton*>("Contract");
	for(int i = 0; i < 20; i++)
		expand->click();
	bool out = false;
	for(auto _ : state) {
		(out ? expand : contract)->click();
		out = !out;
		QPixmap painted = w.grab();
		benchmark::DoNotOptimize(painted.cacheKey());
	}
	w.done(0);
}

BENCHMARK(BM_ReadSampleFileAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenValueChartToFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomOverTheWholeSeries)->Unit(benchmark::kMillisecond);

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
