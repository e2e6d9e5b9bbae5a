#pragma once

// DEVICES_CONTROLLER: the windows of the managed devices and their controls: a device's
// settings and report, "Manage Devices", a device's controls and their settings, the
// lists a device or control is picked from, the commanding of a control or group, queries,
// charts and counts. It works on the configuration document and reaches the rest of the
// application through the services. It also keeps the device tree and the status list,
// which the main window docks and hands to it.
// Implemented in devices_controller.cpp, manage_devices.cpp, manage_device_ctrls.cpp,
// edit_device_ctrl.cpp, device_select.cpp, device_actuate.cpp, device_query.cpp,
// device_charts.cpp and device_views.cpp.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class APP_DOC;
class APP_SERVICES;
class CLOCK;
class COLUMN_FIT;
class DEVICE;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class WithDeviceControlsWin;
class WithManageDevicesWin;
struct DEVICE_CTRL;
struct NET_ADAPTER;

class DEVICES_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs (null in tests: dialogs of their own); `clock` the
	// time the charts show.
	DEVICES_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window, CLOCK& clock);
	~DEVICES_CONTROLLER() override;

	// The device tree and the status list the main window docks (none in tests of the
	// windows: nothing is shown), and the status list's column widths while none are stored.
	QTreeWidget* tree = nullptr;
	QTreeWidget* statusList = nullptr;
	COLUMN_FIT* statusFit = nullptr;
	// What the main window does around them. None set: nothing.
	std::function<void()> deviceRemoved;      // the tray and the entries follow
	std::function<void()> updateActions;      // the entries follow the tree
	std::function<void(QMenu*)> fillTreeMenu; // the tree's context menu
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

	// The tree and the status list: built from the device list, following device changes.
	void SetupDeviceTree();
	void AddDeviceNode(DEVICE& device);
	void RemoveDeviceNode(DEVICE& device);
	void RebuildDeviceNode(DEVICE& device);
	// The node reads as the tree builds it once the device's name or address changed.
	void RenameDeviceNode(DEVICE& device);
	void UpdateDeviceNode(DEVICE& device);
	void UpdateControlNode(DEVICE& device, int ctrl);
	void UpdateControlStatus(DEVICE& device, int ctrl);
	void RefreshDeviceStatus();
	// The state word of a control wherever a state is shown.
	static QString StateWord(const DEVICE& device, const DEVICE_CTRL& ctrl);
	void EnableRibbonButtons();
	void TreeSelect();
	// The keys of the tree's current node and the status list's current row.
	std::string TreeKey() const;
	std::string StatusKey() const;

	// The averages period the next averages chart opens on: Day at start, then the last one
	// shown during the run.
	int chartPeriod = 2;

signals:
	// Devices or their values changed: the open charts look at their control again.
	void DevicesChanged();

private:
	QTreeWidgetItem* DeviceNodeOf(const DEVICE& device) const;

	APP_DOC& doc_;
	APP_SERVICES& services_;
	QWidget* window_;
	CLOCK& clock_;
};

// The image of a control in the tree: by its class, active or not.
int GetCtrlImage(const DEVICE_CTRL& ctrl, bool active);
