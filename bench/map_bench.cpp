// One repaint of a layout map: 1,000 placed images on a 4K background, each looked up in
// the device list and advanced by one flash step, beside the repaint of the same
// background with no image (the anchor). Goal: a flash step under 8 ms, half a 60 Hz frame.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "devices/device.h"
#include "maps/map_layouts.h"
#include "tests/support/recording_shell.h"
#include "ui/maps/map_paint.h"

namespace {

constexpr int kImages = 1000;
const QSize kView(1920, 1080);

struct SCENE {
	QTemporaryDir dir;
	MAP_LAYOUT full, empty;
	std::vector<DEVICE*> devices;

	SCENE()
	{
		QImage background(3840, 2160, QImage::Format_RGB32);
		background.fill(QColor(230, 230, 210));
		const std::string path = dir.filePath("plan.png").toStdString();
		background.save(QString::fromStdString(path));
		full.Cfg = {"Plan", path, true, true, true};
		empty.Cfg = full.Cfg;
		// A hundred devices of ten controls each, a third of them active, some offline.
		for(int d = 0; d < kImages / 10; d++) {
			DEVICE* device = DeviceList.Add();
			device->Offline = d % 7 == 0;
			device->Ctrls.resize(10);
			for(int c = 0; c < 10; c++) {
				device->Ctrls[c].ID = c + 1;
				device->Ctrls[c].State = (d + c) % 3 == 0 ? 1 : 0;
				device->Ctrls[c].Cfg.ReportAlarm = c == 0;
				MAP_DEV_IMG img;
				img.DevCtrlId = {device->ID, -1, c + 1, -1};
				img.ImageType = kMapImgLight + c % 6;
				img.X = (d * 37 + c * 311) % 3800;
				img.Y = (d * 53 + c * 197) % 2100;
				full.DevImgs.push_back(img);
			}
			devices.push_back(device);
		}
	}
	~SCENE()
	{
		for(DEVICE* device : devices)
			DeviceList.Remove(device);
	}
};

void Repaint(benchmark::State& state, bool withImages)
{
	static SCENE scene;
	MAP_LAYOUT& layout = withImages ? scene.full : scene.empty;
	QImage target(kView, QImage::Format_ARGB32_Premultiplied);
	{
		QPainter warm(&target);
		PaintMapLayout(warm, kView, layout); // reads and scales the background once
	}
	for(auto _ : state) {
		QPainter painter(&target);
		PaintMapLayout(painter, kView, layout);
		painter.end();
		benchmark::DoNotOptimize(target.constBits());
	}
	state.counters["images"] = static_cast<double>(layout.DevImgs.size());
}

void BM_EmptyRepaint(benchmark::State& state)
{
	Repaint(state, false);
}
void BM_FlashStepRepaint(benchmark::State& state)
{
	Repaint(state, true);
}

BENCHMARK(BM_EmptyRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashStepRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	qputenv("QT_QPA_PLATFORM", "offscreen");
	QGuiApplication app(argc, argv);
	RECORDING_SHELL shell;
	shell.Record = false;
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
