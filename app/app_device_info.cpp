// "View device..": the read-only report about one device.

#include "app/app.h"

#include "devices/forms/device_report.h"
#include "devices/device.h"
#include "ui/common/win_placement.h"
#include "ui/settings/with_device_info_win.h"

// Title and report are built once, before the window opens, so it shows the device as it was then;
// the layout file is written only when the placement changed.
void APP::DeviceInfo(DEVICE& device)
{
	WithDeviceInfoWin dialog(QString::fromStdString(DeviceReportTitle(device)),
	                         QString::fromStdString(DeviceReport(device, &APP::CtrlClassName)), this);
	LoadWinPlacement(layout[kDeviceInfoWin], &dialog);
	dialog.exec();
	if(StoreWinPlacement(layout[kDeviceInfoWin], &dialog))
		SaveLayout();
}
