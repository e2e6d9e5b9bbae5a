#pragma once

// The device information report: name, address and description of a device, the
// resources it reported and its controls, as HTML. Every text that came from the device
// or its settings is escaped, so it reads as the same characters and can never become
// markup or a link.

#include <functional>
#include <string>

class DEVICE;

// `className` gives the display name of a control class.
[[nodiscard]] std::string DeviceReport(const DEVICE& device, const std::function<std::string(int)>& className);

// The window title of the report: Name "[" IpAdr "]".
[[nodiscard]] std::string DeviceReportTitle(const DEVICE& device);
