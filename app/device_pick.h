#pragma once

// The device or control an entry of the Devices menu acts on, resolved in one place for
// the three places that offer the entries: the menu bar and main tool bar (the user picks
// a device from a list), the device tree (its current node) and the status list (its
// current row). Each operation then takes what was resolved.

class DEVICES_CONTROLLER;
class DEVICE;

enum class PICK_FROM { Menu, Tree, Status };

struct DEVICE_PICK {
	DEVICE* device = nullptr; // null: nothing to act on
	int ctrl = -1;            // the control's index; -1 for the device itself
	PICK_FROM from = PICK_FROM::Menu;
};

enum class DEVICE_OP { ManageDevice, ViewDevice, DeviceCtrls, SetActuator, Query, AvCharts, Chart, Counts };

// The menu asks with the device pick list (answered at once when there is one device). The
// tree names its node's device and control; with `askWhenNone`, a tree whose node names no
// device asks as the menu does. The status list names its row's, or nothing.
DEVICE_PICK ResolvePick(DEVICES_CONTROLLER& devices, PICK_FROM from, bool askWhenNone);

// Runs `op` on the device or control `from` resolves to.
void RunDeviceOp(DEVICES_CONTROLLER& devices, DEVICE_OP op, PICK_FROM from);
