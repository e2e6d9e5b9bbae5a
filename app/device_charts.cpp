// The control charts: the averages of one control over a period, and every stored sample
// of it from its sample file. Both follow the control while they are open.

#include "app/devices_controller.h"

#include "app/app_title.h"
#include "app/services.h"
#include "charts/sample_tail.h"
#include "devices/device.h"
#include "devices/sample_file.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_device_chart_av_win.h"
#include "ui/devices/with_device_chart_win.h"

void DEVICES_CONTROLLER::DeviceCtrlAvCharts(DEVICE& device, int ctrl)
{
	if(ctrl < 0 || ctrl >= static_cast<int>(device.Ctrls.size()))
		return;
	const DEVICE_CTRL& c = device.Ctrls[static_cast<size_t>(ctrl)];
	WithDeviceChartAvWin dialog(c.GetName(device.Cfg.UseIpso), c.Cfg.Units, c.Averages, clock_.LocalNow(), chartPeriod,
	                            window_);
	connect(&dialog, &WithDeviceChartAvWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	// The window is filled again only when the control's averages moved on.
	connect(this, &DEVICES_CONTROLLER::DevicesChanged, &dialog,
	        [this, &dialog, &device, ctrl, shown = c.Averages]() mutable {
		        if(ctrl >= static_cast<int>(device.Ctrls.size()))
			        return;
		        const AVERAGES& now = device.Ctrls[static_cast<size_t>(ctrl)].Averages;
		        if(!(now == shown)) {
			        shown = now;
			        dialog.Follow(now, clock_.LocalNow());
		        }
	        });
	LoadWinPlacement(services_.Layout()[kDevChartWin], &dialog);
	dialog.exec();
	chartPeriod = dialog.Period();
	if(StoreWinPlacement(services_.Layout()[kDevChartWin], &dialog))
		services_.SaveLayout();
}

void DEVICES_CONTROLLER::DeviceCtrlCharts(DEVICE& device, int ctrl)
{
	if(ctrl < 0 || ctrl >= static_cast<int>(device.Ctrls.size()))
		return;
	DEVICE_CTRL& c = device.Ctrls[static_cast<size_t>(ctrl)];
	const std::string name = c.GetName(device.Cfg.UseIpso);
	if(!c.Cfg.StoreData) {
		const QString text = tr("This control \"%1\" is not storing monitored data. Do you wish to enable this?")
		                         .arg(QString::fromStdString(name));
		if(services_.ShowPrompt(kPromptYesNo, GetAppTitle().toStdString(), text.toStdString()) == QMessageBox::Yes) {
			c.Cfg.StoreData = true;
			services_.SaveCfg();
		}
		return;
	}
	double largest = 0, smallest = 0;
	// The tail starts where the read ends: the file new samples go to grows only on this
	// thread. The read also takes the files the control's samples went to before.
	SAMPLE_TAIL tail(SampleFilePath(c, device.ID));
	std::vector<CHART_POINT> points = ReadSamples(c, device.ID, largest, smallest);
	WithDeviceChartWin dialog(name, c.Cfg.Units, std::move(points), largest, smallest,
	                          static_cast<double>(CivilSeconds(clock_.LocalNow())), window_);
	connect(&dialog, &WithDeviceChartWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	// New values reach the chart as the sample file holds them, each with its own time.
	connect(this, &DEVICES_CONTROLLER::DevicesChanged, &dialog,
	        [&dialog, &tail] { dialog.AddSamples(tail.ReadNew()); });
	LoadWinPlacement(services_.Layout()[kDevChartWin], &dialog);
	dialog.exec();
	if(StoreWinPlacement(services_.Layout()[kDevChartWin], &dialog))
		services_.SaveLayout();
}
