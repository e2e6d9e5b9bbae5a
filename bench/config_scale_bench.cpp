// The configuration at 10,000 devices of 4 controls each, with fresh statistics and with
// statistics as after about a week of running: the save through APP::SaveCfg (whole file,
// atomic write; beside it the text alone and a second save), the file size, the load
// through CFG_STORE::LoadCfg, the start of the main window on that folder up to its first
// processed paint, and the heap per device. Beside them, in the same run, the floor of the
// save: a plain fwrite of a buffer of the file's size (also with the fsync the atomic write
// does). The load and the start are also given as the process's processor time, which a
// busy machine distorts less than the wall time.

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "app/app.h"
#include "app/core/cfg_folder.h"
#include "app/discovery_controller.h"
#include "devices/device_list.h"
#include "maps/map_layouts.h"
#include "net/fd_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDevices = 10000;
constexpr int kControls = 4;
constexpr int kVariants = 16; // distinct statistics, spread over the controls

double MsSince(Clock::time_point t0)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The process's processor time: beside the wall time, a figure that other loads of a busy
// machine hardly change.
double CpuMs()
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void ClearDevices()
{
	while(DeviceList.GetCount() > 0)
		DeviceList.Remove(DeviceList.Get(DeviceList.GetCount() - 1));
}

// Statistics as after a week of a value every minute and one every second of the last
// minute: every minute, hour, day and week slot counted, the month and year in part.
AVERAGES WeekOfValues(std::mt19937_64& random)
{
	std::uniform_real_distribution<double> value(-40, 120);
	LOCAL_TIME now{2026, 12, 17, 14, 30, 15, 4};
	std::int64_t civil = CivilSeconds(now);
	AVERAGES av;
	for(int m = 7 * 24 * 60 - 1; m >= 0; m--)
		av.AddSample(value(random), now, CivilTime(civil - std::int64_t{m} * 60));
	for(int s = 59; s >= 0; s--)
		av.AddSample(value(random), now, CivilTime(civil - s));
	return av;
}

void MakeDevices(bool filled)
{
	ClearDevices();
	std::mt19937_64 random(23);
	std::vector<AVERAGES> variants;
	if(filled)
		for(int v = 0; v < kVariants; v++)
			variants.push_back(WeekOfValues(random));
	for(int i = 0; i < kDevices; i++) {
		DEVICE* d = DeviceList.Add();
		d->Cfg.Name = "Device " + std::to_string(i);
		d->Cfg.Description = "Boiler room, rack " + std::to_string(i / 40);
		d->Cfg.IpAdr = "127.0.0.1";
		d->Cfg.LoggingLevel = 0;
		d->Cfg.PollingPeriod = 3600;
		for(int k = 0; k < kControls; k++) {
			DEVICE_CTRL& c = d->AddCtrl();
			c.Cfg.Name = "Control " + std::to_string(k);
			c.Cfg.Node = "/3303/" + std::to_string(k) + "/5700";
			c.Cfg.Type = 16;
			c.Cfg.UpdatePeriod = 3600;
			if(filled)
				c.Averages = variants[static_cast<size_t>(i * kControls + k) % variants.size()];
		}
	}
}

std::int64_t FileSize(const std::string& path)
{
	struct stat st {};
	return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// The floor: the same number of bytes through stdio, with and without the flush to disk.
void PlainWrite(const std::string& path, size_t bytes, double& fwriteMs, double& fsyncMs)
{
	std::string buffer(bytes, 'x');
	auto t0 = Clock::now();
	FILE* f = std::fopen(path.c_str(), "wb");
	if(!f)
		return;
	std::fwrite(buffer.data(), 1, buffer.size(), f);
	std::fflush(f);
	fwriteMs = MsSince(t0);
	fsync(fileno(f));
	fsyncMs = MsSince(t0);
	std::fclose(f);
	unlink(path.c_str());
}

// Builds the main window on `folder` (loading its configuration) and shows it, up to the
// first paint of a widget of that window having been processed.
double StartToFirstPaint(const std::string& folder, std::unique_ptr<APP>& app)
{
	struct PAINT_WATCH : QObject {
		QWidget* window = nullptr;
		bool painted = false;
		bool eventFilter(QObject* o, QEvent* e) override
		{
			if(!painted && e->type() == QEvent::Paint && window && o->isWidgetType() &&
			   static_cast<QWidget*>(o)->window() == window) {
				painted = true;
				// Runs once this paint (the whole window's repaint) has been processed.
				QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
			}
			return false;
		}
	} watch;
	qApp->installEventFilter(&watch);
	auto t0 = Clock::now();
	app = std::make_unique<APP>(folder, false);
	app->discovery->wizzWindow = false;
	watch.window = app.get();
	InstallMainWindow(app.get());
	app->show();
	QTimer::singleShot(60000, qApp, [] { qApp->exit(1); });
	qApp->exec();
	double ms = MsSince(t0);
	qApp->removeEventFilter(&watch);
	return watch.painted ? ms : -1;
}

void Run(benchmark::State& state, bool filled)
{
	TEMP_DIR dir;
	std::string cfg = CfgFilePath(dir.Path(), ".cfg");
	for(auto _ : state) {
		MapLayouts.Clear();
		size_t heap0 = mallinfo2().uordblks;
		MakeDevices(filled);
		state.counters["heap_bytes_per_device_built"] = static_cast<double>(mallinfo2().uordblks - heap0) / kDevices;
		double saveMs = 0, loadMs = 0;
		{
			APP app(dir.Path(), true);
			app.discovery->wizzWindow = false;
			auto t0 = Clock::now();
			if(!app.SaveCfg())
				state.SkipWithError("the configuration was not saved");
			saveMs = MsSince(t0);
			state.SetIterationTime(saveMs / 1e3);
			// Where the time goes: the text alone (handed on in the save's pieces and
			// dropped), and the same save again (the version it replaces was written by
			// this process, as in a running application that saves again).
			t0 = Clock::now();
			JSON_TEXT text([](std::string_view piece) { return !piece.empty(); }, 1u << 20);
			JsonIO io = JsonIO::TextWriter(text);
			app.doc.Jsonize(io);
			io.End();
			(void)text.Flush();
			state.counters["cfg_text_ms"] = MsSince(t0);
			t0 = Clock::now();
			if(!app.SaveCfg())
				state.SkipWithError("the configuration was not saved again");
			state.counters["cfg_save_again_ms"] = MsSince(t0);
			ClearDevices();
			heap0 = mallinfo2().uordblks;
			t0 = Clock::now();
			double cpu0 = CpuMs();
			if(!app.store.LoadCfg())
				state.SkipWithError("the configuration did not load");
			loadMs = MsSince(t0);
			state.counters["cfg_load_cpu_ms"] = CpuMs() - cpu0;
			state.counters["heap_bytes_per_device_loaded"] =
			    static_cast<double>(mallinfo2().uordblks - heap0) / kDevices;
			if(DeviceList.GetCount() != kDevices)
				state.SkipWithError("devices lost on the way");
		}
		ClearDevices();
		std::int64_t bytes = FileSize(cfg);
		state.counters["cfg_save_ms"] = saveMs;
		state.counters["cfg_load_ms"] = loadMs;
		state.counters["cfg_bytes"] = static_cast<double>(bytes);
		double fwriteMs = 0, fsyncMs = 0;
		PlainWrite(dir.File("plain"), static_cast<size_t>(std::max<std::int64_t>(bytes, 0)), fwriteMs, fsyncMs);
		state.counters["anchor_fwrite_ms"] = fwriteMs;
		state.counters["anchor_fwrite_fsync_ms"] = fsyncMs;

		std::unique_ptr<APP> app;
		double cpu0 = CpuMs();
		state.counters["start_to_first_paint_ms"] = StartToFirstPaint(dir.Path(), app);
		state.counters["start_to_first_paint_cpu_ms"] = CpuMs() - cpu0;
		app.reset();
		ClearDevices();
	}
}

void BM_TenThousandDevicesFreshAverages(benchmark::State& state)
{
	Run(state, false);
}

void BM_TenThousandDevicesWeekOfAverages(benchmark::State& state)
{
	Run(state, true);
}

BENCHMARK(BM_TenThousandDevicesFreshAverages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDevicesWeekOfAverages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	qputenv("QT_QPA_PLATFORM", "offscreen");
	RaiseDescriptorLimit(); // ten thousand device sockets
	QApplication qapp(argc, argv);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
