// The discovery windows: the settings of background discovery with its adapter entries, the
// choice of adapters to add, and the multicast settings of one entry. The settings list
// shows the entries in their order, row i being entry i.

#include "app/discovery_controller.h"

#include <QTreeWidget>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "app/services.h"
#include "base/shell.h"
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
std::vector<ADAPTER_OFFER> AdapterOffers(const APP_DOC& doc)
{
	// Worked out anew on each call, so an entry just added or removed already counts for the
	// buttons and for the next choice of adapters.
	std::vector<NET_ADAPTER> adapters;
	doc.discovery.GetAdapters(adapters);
	return NewAdapterOffers(adapters, doc.networks, doc.discovery.Discovers);
}

// While all interfaces are used the entries do not count, and nothing is added or changed.
void UpdateDiscoveryButtons(const APP_DOC& doc, WithDiscoverySettingsWin& win)
{
	// The first flag needs an adapter without an entry, the other two an existing entry. With all
	// interfaces in use the && stops early and the adapters are not even listed.
	const bool entries = !win.UseAllNetInterfaces() && !doc.discovery.Discovers.empty();
	win.EnableButtons(!win.UseAllNetInterfaces() && !AdapterOffers(doc).empty(), entries, entries);
}

// The option "Use all available network interfaces" changed: the list shows the entries only
// while it is off, and discovery reopens with the settings as stored.
void DiscoveryUseAllChanged(APP_DOC& doc, WithDiscoverySettingsWin& win)
{
	UpdateDiscoveryButtons(doc, win);
	win.SetRows(win.UseAllNetInterfaces() ? std::vector<DISCOVER_NET>() : doc.discovery.Discovers);
	// The option reaches Cfg only after the settings dialog has closed, so this reopening does not
	// follow the new choice yet.
	doc.discovery.Close();
	doc.discovery.Open(false);
}

DISCOVER_NET EntryOf(const ADAPTER_OFFER& offer, bool settingsForm)
{
	DISCOVER_NET entry;
	entry.Name = offer.Name;
	entry.Description = offer.Description;
	// An entry made from "Networks Being Scanned" (settingsForm false) is not marked for
	// background discovery.
	entry.BackGnd = settingsForm;
	return entry;
}

} // namespace

bool DISCOVERY_CONTROLLER::MulticastSettings(QWidget* parent, DISCOVER_NET& entry)
{
	WINDOW_LAYOUT& layout = services_.Layout();
	WithEditMulticastsWin dialog(entry, parent);
	LoadWinPlacement(layout[kMulticastWin], &dialog);
	connect(&dialog, &WithEditMulticastsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	bool ok;
	// Example: with a custom IP, port 70000 brings the prompt and another run of the same dialog;
	// port 5000 then leaves by break with ok true. Cancel in any run ends the loop with ok false.
	while((ok = dialog.exec() == QDialog::Accepted)) {
		const DISCOVER_NET typed = dialog.Entry();
		if(!typed.UseCustomIP || IsCustomPortValid(typed.CustomIpPort))
			break;
		Prompt(&dialog, kPromptClose, dialog.windowTitle(), tr("The custom IP port number must be from 1 to 65535."));
	}
	// The caller's entry is written only here, so Cancel leaves it as it was.
	// ChangeDiscoveryAdapter() relies on this, since it passes the stored entry itself.
	if(ok)
		entry = dialog.Entry();
	if(StoreWinPlacement(layout[kMulticastWin], &dialog))
		services_.SaveLayout();
	return ok;
}

void DISCOVERY_CONTROLLER::SelectNetworkAdapters(WithDiscoverySettingsWin& win, bool settingsForm)
{
	DISCOVERY& discovery = doc_.discovery;
	WINDOW_LAYOUT& layout = services_.Layout();
	// Taken once and kept while the dialog is open: its rows are indexes into this vector, even
	// after entries have been added.
	const std::vector<ADAPTER_OFFER> offers = AdapterOffers(doc_);
	WithNetworkAdaptersWin dialog(offers, &win);
	LoadWinAndColumns(layout[kNetworkAdaptersWin], layout[kNetworkAdaptersColWidths], &dialog, dialog.List());
	connect(&dialog, &WithNetworkAdaptersWin::PickRequested, this, [&] {
		const int row = dialog.CursorRow();
		if(row >= 0) {
			const DISCOVER_NET entry = EntryOf(offers[static_cast<size_t>(row)], settingsForm);
			discovery.Discovers.push_back(entry);
			win.AppendRow(entry);
			services_.SaveCfg();
		}
		// Closing with reject() keeps the Accepted branch below from running, which would add the
		// selected rows as well.
		dialog.reject();
	});
	if(dialog.exec() == QDialog::Accepted) {
		int added = 0;
		for(int row : dialog.SelectedRows()) {
			DISCOVER_NET entry = EntryOf(offers[static_cast<size_t>(row)], settingsForm);
			// Cancel skips this one adapter; the remaining selected ones are still asked about.
			if(!MulticastSettings(&win, entry))
				continue;
			// Set again because MulticastSettings() replaced the whole entry with the one from its
			// dialog.
			entry.BackGnd = settingsForm;
			discovery.Discovers.push_back(entry);
			win.AppendRow(entry);
			added++;
		}
		discovery.Close();
		discovery.Open(false);
		if(added > 0) {
			discovery.PollCountdown = 1;
			services_.SaveCfg();
		}
	}
	if(StoreWinAndColumns(layout[kNetworkAdaptersWin], layout[kNetworkAdaptersColWidths], &dialog, dialog.List()))
		services_.SaveLayout();
	// Comes last because adapters that were just added are no longer on offer, which can switch
	// "Add.." off.
	UpdateDiscoveryButtons(doc_, win);
}

void DISCOVERY_CONTROLLER::ChangeDiscoveryAdapter(WithDiscoverySettingsWin& win)
{
	std::vector<DISCOVER_NET>& entries = doc_.discovery.Discovers;
	const int row = win.CursorRow();
	// The row is checked against the entries too, since it is used as an index into them.
	if(row < 0 || win.UseAllNetInterfaces() || row >= static_cast<int>(entries.size()))
		return;
	if(!MulticastSettings(&win, entries[static_cast<size_t>(row)]))
		return;
	services_.SaveCfg();
	// "Background" follows the entry.
	win.SetRows(entries);
	// The same row number still fits, because refilling the list keeps the order of the entries.
	win.List()->setCurrentItem(win.List()->topLevelItem(row));
}

void DISCOVERY_CONTROLLER::RemoveDiscoveryAdapters(WithDiscoverySettingsWin& win, bool ask)
{
	if(win.UseAllNetInterfaces())
		return;
	DISCOVERY& discovery = doc_.discovery;
	int removed = 0;
	// The callback gets one selected row at a time, and its result says whether that row goes.
	// Going from the last row up keeps the other indexes right: with rows 1 and 3 selected,
	// erasing entry 1 first would move entry 3 to index 2.
	win.Rows().RemoveSelectedRows([&](int row) {
		const QString name = win.Rows().Cell(row, 0);
		if(ask && Prompt(&win, kPromptYesNo, GetAppTitle(),
		                 tr("Are you sure you want to remove this network \"%1\" from backgound scanning").arg(name)) !=
		              QMessageBox::Yes)
			return false;
		if(row < static_cast<int>(discovery.Discovers.size())) {
			discovery.Discovers.erase(discovery.Discovers.begin() + row);
			discovery.Close();
			discovery.Open(false);
			removed++;
		}
		return true;
	});
	UpdateDiscoveryButtons(doc_, win);
	// One save covers all removed entries, while discovery was reopened after each of them.
	if(removed > 0)
		services_.SaveCfg();
}

// Changes come in two ways. The buttons change and save the adapter entries at once, while the
// dialog is open; the options are compared with Cfg and stored only after it has closed, whatever
// exec() returned.
void DISCOVERY_CONTROLLER::BackgroundDiscoverySettings(bool settingsForm)
{
	DISCOVERY& discovery = doc_.discovery;
	WINDOW_LAYOUT& layout = services_.Layout();
	WithDiscoverySettingsWin dialog(settingsForm, discovery.Cfg, window_);
	LoadWinAndColumns(layout[kDiscoverySettingsWin], layout[kDiscoveryColWidths], &dialog, dialog.List());
	connect(&dialog, &WithDiscoverySettingsWin::UseAllToggled, this,
	        [this, &dialog] { DiscoveryUseAllChanged(doc_, dialog); });
	connect(&dialog, &WithDiscoverySettingsWin::CursorMoved, this,
	        [this, &dialog] { UpdateDiscoveryButtons(doc_, dialog); });
	connect(&dialog, &WithDiscoverySettingsWin::AddRequested, this,
	        [this, &dialog, settingsForm] { SelectNetworkAdapters(dialog, settingsForm); });
	connect(&dialog, &WithDiscoverySettingsWin::ChangeRequested, this,
	        [this, &dialog] { ChangeDiscoveryAdapter(dialog); });
	// settingsForm also serves as `ask`: "Networks Being Scanned" removes entries without a
	// question.
	connect(&dialog, &WithDiscoverySettingsWin::RemoveRequested, this,
	        [this, &dialog, settingsForm] { RemoveDiscoveryAdapters(dialog, settingsForm); });
	connect(&dialog, &WithDiscoverySettingsWin::PollRequested, this, [this, &discovery] {
		discovery.SendPoll();
		services_.Log(kAppLogSource, "Notice", "Manual discovery poll message sent", std::nullopt);
	});
	connect(&dialog, &WithDiscoverySettingsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	// Called once by hand to fill the list and set the buttons before the dialog shows. It also
	// puts discovery into background mode, which is why DevicesFound() opens it with true again
	// afterwards.
	DiscoveryUseAllChanged(doc_, dialog);
	dialog.exec();

	DISCOVERY_CFG& cfg = discovery.Cfg;
	bool changed = false;
	if(dialog.AutoAddDevices() != cfg.AutoAddDevices) {
		cfg.AutoAddDevices = dialog.AutoAddDevices();
		changed = true;
		if(cfg.AutoAddDevices) {
			// From now on answers become managed devices; the ones waiting are dropped.
			std::lock_guard guard(discovered->Lock());
			// Takes the first entry each time because the list shrinks: three entries need three
			// rounds, and an empty list none.
			while(discovered->GetCount() > 0)
				discovered->Remove(discovered->Get(0));
			discovery.PollCountdown = 1;
		}
	}
	if(dialog.UseAllNetInterfaces() != cfg.UseAllNetInterfaces) {
		cfg.UseAllNetInterfaces = dialog.UseAllNetInterfaces();
		changed = true;
		discovery.PollCountdown = 1;
		// The reopening on the toggle ran with the old Cfg, so discovery is opened once more now
		// that the new value is stored.
		discovery.Close();
		discovery.Open(false);
	}
	if(dialog.PollSecs() != cfg.PollSecs) {
		cfg.PollSecs = dialog.PollSecs();
		changed = true;
	}
	// One save for all three options, and none when the dialog was closed without a difference.
	if(changed)
		services_.SaveCfg();
	if(StoreWinAndColumns(layout[kDiscoverySettingsWin], layout[kDiscoveryColWidths], &dialog, dialog.List()))
		services_.SaveLayout();
}
