// The devices controller: a new device, the report about one device and its counts.

#include "app/devices_controller.h"

#include <QTreeWidget>

#include "app/services.h"
#include "devices/device.h"
#include "devices/forms/device_report.h"
#include "devices/device_counts.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_device_count_win.h"
#include "ui/settings/with_device_info_win.h"

// Opens the windows about one device and starts the making of a new one. Each window is a local
// dialog run with exec(), so the caller waits until it is closed. Its placement is read from the
// layout before that and stored afterwards, and the layout is saved only when something in it
// differs.
DEVICES_CONTROLLER::DEVICES_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window, CLOCK& clock)
    : doc_(doc), services_(services), window_(window), clock_(clock)
{}

DEVICES_CONTROLLER::~DEVICES_CONTROLLER() = default;

void DEVICES_CONTROLLER::NewDevice()
{
	// Null device, no list window and row -1: there is no "Manage Devices" row to keep in step.
	EditDevice(nullptr, nullptr, -1);
}

void DEVICES_CONTROLLER::DeviceCounts(DEVICE& device)
{
	WithDeviceCountWin dialog(device.GetName(), CountsOf(device), window_);
	connect(&dialog, &WithDeviceCountWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	LoadWinPlacement(services_.Layout()[kDevCountWin], &dialog);
	// An empty string means no widths are stored yet, so the list keeps its own.
	if(!services_.Layout()[kDevCountColWidths].empty())
		SetColumnWidthsOf(dialog.CountList(), services_.Layout()[kDevCountColWidths]);
	dialog.exec();
	// The result of exec() is not looked at: a requested clearing takes place however the dialog
	// was closed.
	if(dialog.Cleared())
		ClearCounts(device);
	bool changed = StoreWinPlacement(services_.Layout()[kDevCountWin], &dialog);
	const std::string widths = ColumnWidthsOf(dialog.CountList());
	if(widths != services_.Layout()[kDevCountColWidths]) {
		services_.Layout()[kDevCountColWidths] = widths;
		changed = true;
	}
	if(changed)
		services_.SaveLayout();
}

void DEVICES_CONTROLLER::DeviceInfo(DEVICE& device)
{
	// Title and text are built before the window opens, and the dialog gets only these strings.
	WithDeviceInfoWin dialog(QString::fromStdString(DeviceReportTitle(device)),
	                         QString::fromStdString(DeviceReport(device, &DEVICES_CONTROLLER::CtrlClassName)), window_);
	LoadWinPlacement(services_.Layout()[kDeviceInfoWin], &dialog);
	dialog.exec();
	if(StoreWinPlacement(services_.Layout()[kDeviceInfoWin], &dialog))
		services_.SaveLayout();
}
