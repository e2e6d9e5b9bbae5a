// The discovery windows: the settings of background discovery with its adapter entries, the
// choice of adapters to add, and the multicast settings of one entry. The settings list
// shows the entries in their order, row i being entry i.

#include "app/app.h"

#include <QTreeWidget>

#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/discovery_adapters.h"
#include "devices/listeners.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_discovery_settings_win.h"
#include "ui/devices/with_edit_multicasts_win.h"
#include "ui/devices/with_network_adapters_win.h"

namespace {

// The adapters that discovery sees and that have no entry yet.
std::vector<ADAPTER_OFFER> AdapterOffers()
{
	std::vector<NET_ADAPTER> adapters;
	Discovery.GetAdapters(adapters);
	return NewAdapterOffers(adapters, NetworkFilter, Discovery.Discovers);
}

// While all interfaces are used the entries do not count, and nothing is added or changed.
void UpdateDiscoveryButtons(WithDiscoverySettingsWin& win)
{
	const bool entries = !win.UseAllNetInterfaces() && !Discovery.Discovers.empty();
	win.EnableButtons(!win.UseAllNetInterfaces() && !AdapterOffers().empty(), entries, entries);
}

// The option "Use all available network interfaces" changed: the list shows the entries only
// while it is off, and discovery reopens with the settings as stored.
void DiscoveryUseAllChanged(WithDiscoverySettingsWin& win)
{
	UpdateDiscoveryButtons(win);
	win.SetRows(win.UseAllNetInterfaces() ? std::vector<DISCOVER_NET>() : Discovery.Discovers);
	Discovery.Close();
	Discovery.Open(false);
}

// The multicast settings of `entry`; true when the user accepted them. A custom group needs
// a port number: the dialog runs again with what the user gave until it has one.
bool MulticastSettings(APP& app, QWidget* parent, DISCOVER_NET& entry)
{
	WithEditMulticastsWin dialog(entry, parent);
	LoadWinPlacement(app.layout[kMulticastWin], &dialog);
	QObject::connect(&dialog, &WithEditMulticastsWin::HelpRequested, &app,
	                 [&app](const QString& topic) { app.ShowManual(topic.toStdString()); });
	bool ok;
	while((ok = dialog.exec() == QDialog::Accepted)) {
		const DISCOVER_NET typed = dialog.Entry();
		if(!typed.UseCustomIP || IsCustomPortValid(typed.CustomIpPort))
			break;
		Prompt(&dialog, kPromptClose, dialog.windowTitle(),
		       QObject::tr("The custom IP port number must be from 1 to 65535."));
	}
	if(ok)
		entry = dialog.Entry();
	if(StoreWinPlacement(app.layout[kMulticastWin], &dialog))
		app.SaveLayout();
	return ok;
}

DISCOVER_NET EntryOf(const ADAPTER_OFFER& offer, bool settingsForm)
{
	DISCOVER_NET entry;
	entry.Name = offer.Name;
	entry.Description = offer.Description;
	entry.BackGnd = settingsForm;
	return entry;
}

// "Add..": the adapters picked become entries. "Enter" asks the multicast settings of each;
// a double click adds the one adapter under the cursor with the default settings.
void SelectNetworkAdapters(APP& app, WithDiscoverySettingsWin& win, bool settingsForm)
{
	const std::vector<ADAPTER_OFFER> offers = AdapterOffers();
	WithNetworkAdaptersWin dialog(offers, &win);
	LoadWinAndColumns(app.layout[kNetworkAdaptersWin], app.layout[kNetworkAdaptersColWidths], &dialog, dialog.List());
	QObject::connect(&dialog, &WithNetworkAdaptersWin::PickRequested, &app, [&] {
		const int row = dialog.CursorRow();
		if(row >= 0) {
			const DISCOVER_NET entry = EntryOf(offers[static_cast<size_t>(row)], settingsForm);
			Discovery.Discovers.push_back(entry);
			win.AppendRow(entry);
			app.SaveCfg();
		}
		dialog.reject();
	});
	if(dialog.exec() == QDialog::Accepted) {
		int added = 0;
		for(int row : dialog.SelectedRows()) {
			DISCOVER_NET entry = EntryOf(offers[static_cast<size_t>(row)], settingsForm);
			if(!MulticastSettings(app, &win, entry))
				continue;
			entry.BackGnd = settingsForm;
			Discovery.Discovers.push_back(entry);
			win.AppendRow(entry);
			added++;
		}
		Discovery.Close();
		Discovery.Open(false);
		if(added > 0) {
			Discovery.PollCountdown = 1;
			app.SaveCfg();
		}
	}
	if(StoreWinAndColumns(app.layout[kNetworkAdaptersWin], app.layout[kNetworkAdaptersColWidths], &dialog,
	                      dialog.List()))
		app.SaveLayout();
	UpdateDiscoveryButtons(win);
}

// "Change.." and a double click: the multicast settings of the cursor row's entry.
void ChangeDiscoveryAdapter(APP& app, WithDiscoverySettingsWin& win)
{
	const int row = win.CursorRow();
	if(row < 0 || win.UseAllNetInterfaces() || row >= static_cast<int>(Discovery.Discovers.size()))
		return;
	if(!MulticastSettings(app, &win, Discovery.Discovers[static_cast<size_t>(row)]))
		return;
	app.SaveCfg();
	// "Background" follows the entry.
	win.SetRows(Discovery.Discovers);
	win.List()->setCurrentItem(win.List()->topLevelItem(row));
}

// "Remove..": the selected entries, from the last up, each confirmed when `ask`.
void RemoveDiscoveryAdapters(APP& app, WithDiscoverySettingsWin& win, bool ask)
{
	if(win.UseAllNetInterfaces())
		return;
	int removed = 0;
	win.Rows().RemoveSelectedRows([&](int row) {
		const QString name = win.Rows().Cell(row, 0);
		if(ask &&
		   Prompt(
		       &win, kPromptYesNo, GetAppTitle(),
		       QObject::tr("Are you sure you want to remove this network \"%1\" from backgound scanning").arg(name)) !=
		       QMessageBox::Yes)
			return false;
		if(row < static_cast<int>(Discovery.Discovers.size())) {
			Discovery.Discovers.erase(Discovery.Discovers.begin() + row);
			Discovery.Close();
			Discovery.Open(false);
			removed++;
		}
		return true;
	});
	UpdateDiscoveryButtons(win);
	if(removed > 0)
		app.SaveCfg();
}

} // namespace

void APP::BackgroundDiscoverySettings(bool settingsForm)
{
	WithDiscoverySettingsWin dialog(settingsForm, Discovery.Cfg, this);
	LoadWinAndColumns(layout[kDiscoverySettingsWin], layout[kDiscoveryColWidths], &dialog, dialog.List());
	connect(&dialog, &WithDiscoverySettingsWin::UseAllToggled, this, [&dialog] { DiscoveryUseAllChanged(dialog); });
	connect(&dialog, &WithDiscoverySettingsWin::CursorMoved, this, [&dialog] { UpdateDiscoveryButtons(dialog); });
	connect(&dialog, &WithDiscoverySettingsWin::AddRequested, this,
	        [this, &dialog, settingsForm] { SelectNetworkAdapters(*this, dialog, settingsForm); });
	connect(&dialog, &WithDiscoverySettingsWin::ChangeRequested, this,
	        [this, &dialog] { ChangeDiscoveryAdapter(*this, dialog); });
	connect(&dialog, &WithDiscoverySettingsWin::RemoveRequested, this,
	        [this, &dialog, settingsForm] { RemoveDiscoveryAdapters(*this, dialog, settingsForm); });
	connect(&dialog, &WithDiscoverySettingsWin::PollRequested, this, [this] {
		Discovery.SendPoll();
		Log(kAppLogSource, "Notice", "Manual discovery poll message sent", std::nullopt);
	});
	connect(&dialog, &WithDiscoverySettingsWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	DiscoveryUseAllChanged(dialog);
	dialog.exec();

	DISCOVERY_CFG& cfg = Discovery.Cfg;
	bool changed = false;
	if(dialog.AutoAddDevices() != cfg.AutoAddDevices) {
		cfg.AutoAddDevices = dialog.AutoAddDevices();
		changed = true;
		if(cfg.AutoAddDevices) {
			// From now on answers become managed devices; the ones waiting are dropped.
			std::lock_guard guard(discovered->Lock());
			while(discovered->GetCount() > 0)
				discovered->Remove(discovered->Get(0));
			Discovery.PollCountdown = 1;
		}
	}
	if(dialog.UseAllNetInterfaces() != cfg.UseAllNetInterfaces) {
		cfg.UseAllNetInterfaces = dialog.UseAllNetInterfaces();
		changed = true;
		Discovery.PollCountdown = 1;
		Discovery.Close();
		Discovery.Open(false);
	}
	if(dialog.PollSecs() != cfg.PollSecs) {
		cfg.PollSecs = dialog.PollSecs();
		changed = true;
	}
	if(changed)
		SaveCfg();
	if(StoreWinAndColumns(layout[kDiscoverySettingsWin], layout[kDiscoveryColWidths], &dialog, dialog.List()))
		SaveLayout();
}
