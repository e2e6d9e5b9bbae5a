#pragma once

// DEVICES_CONTROLLER: the windows of the managed devices and their controls: a device's
// settings and report, "Manage Devices", a device's controls and their settings, the
// lists a device or control is picked from, the commanding of a control or group, queries,
// charts and counts. It works on the configuration document and reaches the rest of the
// application through the services; what the main window shows of the devices (tree and
// status list) it reaches through the callbacks below.
// Implemented in devices_controller.cpp, manage_devices.cpp, manage_device_ctrls.cpp,
// edit_device_ctrl.cpp, device_select.cpp, device_actuate.cpp, device_query.cpp and
// device_charts.cpp.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class APP_DOC;
class APP_SERVICES;
class CLOCK;
class DEVICE;
class QWidget;
class WithDeviceControlsWin;
class WithManageDevicesWin;
struct NET_ADAPTER;

class DEVICES_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs (null in tests: dialogs of their own); `clock` the
	// time the charts show.
	DEVICES_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window, CLOCK& clock);
	~DEVICES_CONTROLLER() override;

	// What the main window shows of the devices. None set: nothing to show.
	std::function<void(DEVICE&)> addDeviceNode;     // a new device's tree node
	std::function<void(DEVICE&)> removeDeviceNode;  // before the device leaves the list
	std::function<void(DEVICE&)> rebuildDeviceNode; // its controls changed
	std::function<void(DEVICE&)> renameDeviceNode;  // its name or address changed
	std::function<void()> refreshDeviceStatus;
	std::function<void()> enableRibbonButtons; // a control's class changed
	std::function<void()> deviceRemoved;       // the tray and the entries follow
	// The keys of the tree's current node and the status list's current row.
	std::function<std::string()> treeKey, statusKey;
	// The "Devices Found" window, opened from "Manage Devices".
	std::function<void()> devicesFound;
	// The machine's network adapters as the device settings offer them (tests give their own).
	std::function<int(std::vector<NET_ADAPTER>&)> netAdapters;

	void NewDevice();
	void DeviceInfo(DEVICE& device);
	// With a manage dialog, an existing control is the one at its list cursor and the
	// dialog's rows are kept in step; without one, `index` names the control.
	void EditDeviceCtrl(DEVICE& device, WithDeviceControlsWin* listWin, int index, bool isNew);
	void ManageDeviceCtrls(DEVICE& device);
	void RemoveDeviceCtrl(DEVICE& device, WithDeviceControlsWin& listWin);
	// The display form of a control class: its name with the first letter in upper case;
	// empty outside the class table.
	static std::string CtrlClassName(int type);
	// `listWin` the "Manage Devices" dialog whose rows follow the edit (null when there is
	// none), `row` the device's row there.
	void EditDevice(DEVICE* device, QWidget* listWin, int row);
	void ManageDevices();
	// Removes the devices of the selected rows, each once the user confirmed it.
	void RemoveDevice(WithManageDevicesWin& listWin);
	// The position of the device picked (at once when there is one); -1: none.
	int SelectDevice();
	// The control picked, counted from 1; 0: none.
	int SelectDeviceCtrl(DEVICE& device, bool outputsOnly);
	void ActuateDeviceCtrl(DEVICE& device, int ctrl);
	void ActuateDeviceCtrlGroup();
	void QueryDevice(DEVICE& device, int ctrl);
	void DeviceCtrlAvCharts(DEVICE& device, int ctrl);
	void DeviceCtrlCharts(DEVICE& device, int ctrl);
	void DeviceCounts(DEVICE& device);

	std::string TreeKey() const { return treeKey ? treeKey() : std::string(); }
	std::string StatusKey() const { return statusKey ? statusKey() : std::string(); }

	// The averages period the next averages chart opens on: Day at start, then the last one
	// shown during the run.
	int chartPeriod = 2;

signals:
	// Devices or their values changed: the open charts look at their control again.
	void DevicesChanged();

private:
	void RefreshDeviceStatus();
	void RebuildDeviceNode(DEVICE& device);

	APP_DOC& doc_;
	APP_SERVICES& services_;
	QWidget* window_;
	CLOCK& clock_;
};
