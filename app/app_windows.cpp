// Operations that open the windows of other parts of the application (device windows,
// rules and BASIC, layouts, settings, manual). Each part fills its own in when it is
// built; until then an entry does nothing.

#include "app/app.h"

#include <QTreeWidget>

#include "devices/device.h"
#include "devices/device_counts.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_device_count_win.h"

void APP::NewDevice()
{
	EditDevice(nullptr, nullptr, -1);
}

void APP::DeviceCounts(DEVICE& device)
{
	WithDeviceCountWin dialog(device.GetName(), CountsOf(device), this);
	connect(&dialog, &WithDeviceCountWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kDevCountWin], &dialog);
	if(!layout[kDevCountColWidths].empty())
		SetColumnWidthsOf(dialog.CountList(), layout[kDevCountColWidths]);
	dialog.exec();
	if(dialog.Cleared())
		ClearCounts(device);
	bool changed = StoreWinPlacement(layout[kDevCountWin], &dialog);
	const std::string widths = ColumnWidthsOf(dialog.CountList());
	if(widths != layout[kDevCountColWidths]) {
		layout[kDevCountColWidths] = widths;
		changed = true;
	}
	if(changed)
		SaveLayout();
}
