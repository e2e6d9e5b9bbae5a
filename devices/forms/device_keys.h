#pragma once

// Keys of the device tree's nodes and the status list's rows: the device's ID in lower-case
// hexadecimal, then, for a control, ">" and the control's number from 1. IDs are never
// reused within a run, so a key can never name a device created after it was made; keys
// are never stored.

#include <string>

class DEVICE;

std::string DeviceCtrlKey(const DEVICE* device, int ctrlNumber);

// The device a key names, or nullptr; `ctrlNumber` (when given) receives the number after
// the first ">", 0 when there is none.
DEVICE* DeviceCtrlFromKey(const std::string& key, int* ctrlNumber = nullptr);

// The device a key names and the index of its control, -1 for the device itself. Null
// when the key names no device of the list or a control number past the device's last
// control (a number too large to read included): such a key names nothing to act on.
DEVICE* DeviceCtrlIndexFromKey(const std::string& key, int& index);
