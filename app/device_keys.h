#pragma once

// Keys of the device tree's nodes and the status list's rows: the device object's address
// in lower-case hexadecimal, then, for a control, ">" and the control's number from 1.
// A key names its device only while that device is in DeviceList; keys are never stored.

#include <string>

class DEVICE;

std::string DeviceCtrlKey(const DEVICE* device, int ctrlNumber);

// The device a key names, or nullptr; `ctrlNumber` (when given) receives the number after
// the first ">", 0 when there is none.
DEVICE* DeviceCtrlFromKey(const std::string& key, int* ctrlNumber = nullptr);
