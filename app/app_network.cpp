// The network settings: which adapters the application uses.

#include "app/app.h"

#include <QTreeWidget>

#include "devices/forms/network_rows.h"
#include "devices/listeners.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_network_settings_win.h"

void APP::NetworkSettings()
{
	std::vector<NET_ADAPTER> adapters;
	Listeners.AdapterSource()(adapters);
	WithNetworkSettingsWin dialog(NetworkRows(adapters, NetworkFilter), this);
	connect(&dialog, &WithNetworkSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kNetworkSettingsWin], &dialog);
	if(!layout[kNetworkColWidths].empty())
		SetColumnWidthsOf(dialog.List(), layout[kNetworkColWidths]);
	dialog.exec();
	// Only a change is stored; the listeners then follow the new filter at once.
	if(StoreNetworkRows(NetworkFilter, adapters, dialog.Rows())) {
		SaveCfg();
		Listeners.CloseAll();
		Listeners.OpenAll();
	}
	bool changed = StoreWinPlacement(layout[kNetworkSettingsWin], &dialog);
	const std::string widths = ColumnWidthsOf(dialog.List());
	if(widths != layout[kNetworkColWidths]) {
		layout[kNetworkColWidths] = widths;
		changed = true;
	}
	if(changed)
		SaveLayout();
}
