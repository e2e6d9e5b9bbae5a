#pragma once

// DISCOVERY_CONTROLLER: what the application does with devices that answer discovery: the
// answers themselves (a managed device made automatically, or an entry of the found list),
// the "Devices Found" window that makes managed devices of found entries, and the settings
// of background discovery with their adapter entries; and the assisted setup, which searches
// the network and makes named devices and controls of what answers. It works on the
// configuration document and reaches the rest of the application through the services only.
// Implemented in discovery_controller.cpp, devices_found.cpp, discovery_settings.cpp and
// assisted_setup.cpp.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "ui/common/window_owner.h"

class APP_DOC;
class APP_SERVICES;
class CLOCK;
class DEVICE;
class DEVICE_LIST;
class QWidget;
class WithDevicesFoundWin;
class WithDiscoverySettingsWin;
class WithWizzWin;
struct COAP_MSG;
struct DISCOVER_NET;

class DISCOVERY_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs (null in tests: dialogs of their own); `clock` the
	// time of the found entries.
	DISCOVERY_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window, CLOCK& clock);
	~DISCOVERY_CONTROLLER() override;

	// What the main window shows of a managed device made here: its tree node, and the
	// status list once the "Devices Found" window made devices. None set: nothing to show.
	std::function<void(DEVICE&)> addDeviceNode;
	std::function<void()> refreshDeviceStatus;

	// An answer from `sender` on adapter `adapter`: the managed device or found entry that
	// stands for it (made when `create` allows), or none. New entries are saved soon.
	DEVICE* AddDiscoveredDevice(const std::string& sender, int adapter, bool create, const COAP_MSG& msg);

	// The "Devices Found" window: a forced discovery on every usable adapter while it is
	// open; the entries picked become managed devices.
	void DevicesFound();
	// The per-second step while "Devices Found" is open: its scanning bar blinks while
	// there are adapter entries.
	void ScanningTick();
	// The settings of background discovery; `settingsForm` false: "Networks Being Scanned",
	// opened from "Devices Found".
	void BackgroundDiscoverySettings(bool settingsForm);

	// The assisted setup; `firstStart` when it opens by itself on a first start.
	void Wizz(bool firstStart);
	// The one-second step of the setup's wait for discovery answers: fills the progress bar
	// by a fifth, and ends the wait once it is full.
	void NetworkScanProgress(WithWizzWin& win);
	// Counts kept for tests: how often the assisted setup ran.
	int wizzRuns = 0;
	// Off: the assisted setup only counts its runs and shows nothing (tests of other
	// windows, whose first event loop runs the start-up step over an empty configuration).
	bool wizzWindow = true;

	WINDOW_OWNER devicesFound;               // the "Devices Found" window while it is open
	std::unique_ptr<DEVICE_LIST> discovered; // devices found by discovery, not yet added

private:
	// "Devices Found": a managed device made from the found entry at `address` (none when the
	// entry is gone or the address is managed already); a double click makes the cursor
	// row's entry, which stays in the found list; OK makes every selected row's entry, which
	// leaves it.
	DEVICE* MakeFoundDevice(const std::string& address);
	void AddFoundDevice(WithDevicesFoundWin& dialog);
	void AddSelectedDevices(const WithDevicesFoundWin& dialog);

	// The discovery settings' buttons: "Add.." (adapters picked become entries; "Enter" asks
	// the multicast settings of each, a double click adds the one under the cursor with the
	// default settings), "Change.." (the cursor row's entry) and "Remove.." (the selected
	// entries, from the last up, each confirmed when `ask`).
	void SelectNetworkAdapters(WithDiscoverySettingsWin& win, bool settingsForm);
	void ChangeDiscoveryAdapter(WithDiscoverySettingsWin& win);
	void RemoveDiscoveryAdapters(WithDiscoverySettingsWin& win, bool ask);
	// The multicast settings of `entry`; true when the user accepted them. A custom group
	// needs a port number: the dialog runs again with what the user gave until it has one.
	bool MulticastSettings(QWidget* parent, DISCOVER_NET& entry);

	APP_DOC& doc_;
	APP_SERVICES& services_;
	QWidget* window_;
	CLOCK& clock_;
	// Devices added automatically in this run; adding stops at kAutoAddLimit.
	int autoAdded_ = 0;
	bool autoAddLimitSaid_ = false;
	bool foundLimitSaid_ = false; // the found list's limit was logged in this run
};

// True when the start-up step should open the assisted setup: no configuration file was
// read (a first start) and nothing is configured.
bool NeedsAssistedSetup(bool cfgRead, int deviceCount, int discoverCount, int ruleCount, const std::string& basicCode);
