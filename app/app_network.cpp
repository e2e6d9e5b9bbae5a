// The network settings: which adapters the application uses.

#include "app/settings_controller.h"

#include <QTreeWidget>

#include "app/core/app_document.h"
#include "app/services.h"
#include "devices/forms/network_rows.h"
#include "devices/listeners.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_network_settings_win.h"

void SETTINGS_CONTROLLER::NetworkSettings()
{
	WINDOW_LAYOUT& layout = services_.Layout();
	std::vector<NET_ADAPTER> adapters;
	// The adapters are read once, and the same list serves to build the rows and to store them. An
	// adapter that appears or vanishes while the dialog is open therefore cannot shift the rows
	// against the list.
	Listeners.AdapterSource()(adapters);
	WithNetworkSettingsWin dialog(NetworkRows(adapters, doc_.networks), window_);
	connect(&dialog, &WithNetworkSettingsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	LoadWinPlacement(layout[kNetworkSettingsWin], &dialog);
	if(!layout[kNetworkColWidths].empty())
		SetColumnWidthsOf(dialog.List(), layout[kNetworkColWidths]);
	// The result of exec is not examined: StoreNetworkRows decides from the dialog's rows whether
	// there is anything to save.
	dialog.exec();
	// Only a change is stored; the listeners then follow the new filter at once.
	if(StoreNetworkRows(doc_.networks, adapters, dialog.Rows())) {
		services_.SaveCfg();
		Listeners.CloseAll();
		Listeners.OpenAll();
	}
	bool changed = StoreWinPlacement(layout[kNetworkSettingsWin], &dialog);
	// Widths are compared as text with the stored entry, so untouched columns cause no write.
	const std::string widths = ColumnWidthsOf(dialog.List());
	if(widths != layout[kNetworkColWidths]) {
		layout[kNetworkColWidths] = widths;
		changed = true;
	}
	if(changed)
		services_.SaveLayout();
}
