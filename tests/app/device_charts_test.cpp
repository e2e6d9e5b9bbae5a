// The control charts as the menus open them: the prompt that turns storing on, the value
// chart read from the sample file, and both charts following the control while open and
// letting go of it once closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include "app/app.h"
#include "app/devices_controller.h"
#include "app/core/window_layout.h"
#include "base/shell.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/sample_file.h"
#include "tests/app/app_fixture.h"
#include "tests/support/next_dialog.h"
#include "tests/support/temp_dir.h"
#include "ui/common/prompt.h"
#include "ui/devices/chart_plot.h"
#include "ui/devices/with_device_chart_av_win.h"
#include "ui/devices/with_device_chart_win.h"

namespace {

struct CHART_DEVICE {
	DEVICE& device = *DeviceList.Add();
	DEVICE_CTRL& ctrl = device.AddCtrl();
	CHART_DEVICE()
	{
		device.Cfg.Name = "Hall";
		ctrl.Cfg.Name = "Temp";
		ctrl.Cfg.Node = "/temp";
		ctrl.Cfg.Units = "Cel";
	}
	std::string Name() const { return ctrl.GetName(device.Cfg.UseIpso); }
	// A new value as the device engine hands it on: statistics, sample file.
	void NewValue(double v) { AddSample(ctrl, device.ID, v, 0, SystemClock()); }
};

void Close(QDialog& d)
{
	if(QPushButton* b = Control<QPushButton>(d, "cancel"))
		b->click();
}

} // namespace

TEST(DeviceCharts, AControlThatStoresNothingIsAskedToStartStoring)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	CHART_DEVICE d;
	// Any window that came up instead would be closed and counted here.
	int windows = 0;
	QTimer closer;
	QObject::connect(&closer, &QTimer::timeout, [&] {
		if(QWidget* modal = QApplication::activeModalWidget()) {
			windows++;
			modal->close();
		}
	});
	closer.start(0);

	struct ROW {
		QMessageBox::StandardButton answer;
		bool storing;
		int saves;
	};
	for(const ROW row : {ROW{QMessageBox::No, false, 0}, ROW{QMessageBox::Yes, true, 1}}) {
		SCOPED_TRACE(row.storing);
		ClearPromptHistory();
		const int savesBefore = app.store.cfgSaves;
		ScriptPromptAnswers({row.answer});
		app.devices->DeviceCtrlCharts(d.device, 0);
		ASSERT_EQ(PromptHistory().size(), 1u);
		EXPECT_EQ(PromptHistory()[0].kind, kPromptYesNo);
		EXPECT_EQ(PromptHistory()[0].text.toStdString(),
		          "This control \"" + d.Name() + "\" is not storing monitored data. Do you wish to enable this?");
		EXPECT_EQ(d.ctrl.Cfg.StoreData, row.storing);
		EXPECT_EQ(app.store.cfgSaves - savesBefore, row.saves);
	}
	EXPECT_EQ(windows, 0) << "no chart either way";
}

TEST(DeviceCharts, ValueChartShowsTheSampleFileAndFollowsUntilClosed)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	CHART_DEVICE d;
	d.ctrl.Cfg.StoreData = true;
	for(double v : {20.5, 21.0, 19.5})
		d.NewValue(v);

	QPointer<WithDeviceChartWin> open;
	std::size_t shown = 0;
	AnswerNextDialog<WithDeviceChartWin>([&](WithDeviceChartWin& w) {
		open = &w;
		shown = w.Points().size();
		EXPECT_EQ(w.windowTitle().toStdString(), d.Name() + " Chart");
		d.NewValue(42);
		app.devices->RefreshDeviceStatus(); // what the poll does after a pass that changed a device
		EXPECT_EQ(w.Points().size(), shown + 1);
		EXPECT_EQ(w.Points().back().Y, 42);
		EXPECT_GE(w.Plot()->YAxis()->max(), 42);
		Close(w);
	});
	const int layoutSaves = app.store.layoutSaves;
	app.devices->DeviceCtrlCharts(d.device, 0);
	EXPECT_EQ(shown, 3u);
	EXPECT_TRUE(open.isNull()) << "the window is gone once closed";
	EXPECT_FALSE(app.layout[kDevChartWin].empty());
	EXPECT_EQ(app.store.layoutSaves, layoutSaves + 1);
	// The closed chart no longer listens: a further change reaches nothing freed.
	d.NewValue(43);
	app.devices->RefreshDeviceStatus();
}

// Hiding the node in control names neither splits the stored history nor drops samples
// stored under the name the file had while the node was hidden; the title has no blank
// before " Chart".
TEST(DeviceCharts, ValueChartShowsOneHistoryAcrossTheNodeDisplay)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	CHART_DEVICE d;
	d.ctrl.Cfg.StoreData = true;
	const std::string earlier = GetCfgFolder() + "/Temp #" + std::to_string(d.device.ID) + "-1.Data";
	WriteWholeFile(earlier, "2020-01-01 10:00:00\t7\n");
	app.doc.cfg.ShowDevCtrlNode = true;
	d.NewValue(20);
	app.doc.cfg.ShowDevCtrlNode = false;
	d.NewValue(21);

	std::vector<double> values;
	QString title;
	AnswerNextDialog<WithDeviceChartWin>([&](WithDeviceChartWin& w) {
		title = w.windowTitle();
		for(const CHART_POINT& p : w.Points())
			values.push_back(p.Y);
		Close(w);
	});
	app.devices->DeviceCtrlCharts(d.device, 0);
	EXPECT_EQ(values, (std::vector<double>{7, 20, 21}));
	EXPECT_EQ(title, "Temp Chart");
	EXPECT_EQ(ReadWholeFile(earlier), "2020-01-01 10:00:00\t7\n");
}

TEST(DeviceCharts, AveragesChartKeepsThePeriodOfTheRunAndFollows)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	CHART_DEVICE d;
	QStringList titles;
	std::size_t before = 0, after = 0;
	AnswerNextDialog<WithDeviceChartAvWin>([&](WithDeviceChartAvWin& w) {
		titles << w.Plot()->chart()->title();
		before = w.Points().size();
		d.NewValue(5);
		app.DeviceUpdated(d.device, 1);
		after = w.Points().size();
		if(QToolButton* b = Control<QToolButton>(w, "Contract"))
			b->click();
		Close(w);
	});
	app.devices->DeviceCtrlAvCharts(d.device, 0);
	EXPECT_EQ(before, 0u);
	EXPECT_EQ(after, 1u) << "the new value's hour";

	AnswerNextDialog<WithDeviceChartAvWin>([&](WithDeviceChartAvWin& w) {
		titles << w.Plot()->chart()->title();
		EXPECT_EQ(w.windowTitle().toStdString(), d.Name() + " Average Chart");
		Close(w);
	});
	app.devices->DeviceCtrlAvCharts(d.device, 0);
	EXPECT_EQ(titles, (QStringList{"Hours", "Minutes"})) << "Day at the start, then the last one shown";
	app.DeviceUpdated(d.device, 1);
}
