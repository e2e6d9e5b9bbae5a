#pragma once

// The window-layout file (".lay"): window placements, the main window's dock arrangement
// and list column widths, one text slot each. Placement and dock slots hold the bytes the
// toolkit saves (geometry, dock state) and are stored as {"Placement": hex}; column slots
// hold widths as decimal numbers separated by single blanks and are stored as strings.

#include <array>
#include <string>
#include <string_view>

#include "base/json_io.h"

// Slot numbers. Slots 9 (device settings) and 27 (layouts list) are kept for the run only.
enum WIN_SLOT : int {
	kAppWin = 0,
	kDockingWin = 1,
	kLogSettingsWin = 2,
	kSqlSettingsWin = 3,
	kSysTraySettingsWin = 4,
	kDeviceStatusColWidths = 5,
	kLogColWidths = 6,
	kAppSettingsWin = 7,
	kWizzWin = 8,
	kDeviceSettingsWin = 9,
	kDeviceInfoWin = 10,
	kDeviceListWin = 11,
	kAddDeviceListWin = 12,
	kManageDevicesWin = 13,
	kDeviceListColWidths = 14,
	kAddDeviceColWidths = 15,
	kManageDevicesColWidths = 16,
	kControlDeviceWin = 17,
	kDeviceControlListWin = 18,
	kDeviceControlsWin = 19,
	kSetActuatorControlWin = 20,
	kSetActuatorGroupWin = 21,
	kPickDeviceControlWin = 22,
	kDeviceControlListColWidths = 23,
	kDeviceControlsColWidths = 24,
	kPickDeviceControlColWidths = 25,
	kMapWin = 26,
	kLayoutsListWin = 27,
	kMapLayoutEditor = 28,
	kMapProperties = 29,
	kMapEditDevice = 30,
	kMapDevicesWin = 31,
	kMapsColWidths = 32,
	kMapDevicesColWidths = 33,
	kNetworkSettingsWin = 34,
	kDiscoverySettingsWin = 35,
	kNetworkAdaptersWin = 36,
	kMulticastWin = 37,
	kNetworkColWidths = 38,
	kDiscoveryColWidths = 39,
	kNetworkAdaptersColWidths = 40,
	kMulticastColWidth = 41,
	kRuleWin = 42,
	kRulesWin = 43,
	kBasicWin = 44,
	kRulesColWidths = 45,
	kShowQueryDeviceWin = 46,
	kQueryDeviceWin = 47,
	kDevChartWin = 48,
	kDevCountWin = 49,
	kDevCountColWidths = 50,
	kWinSlotCount = 51
};

struct WINDOW_LAYOUT {
	std::array<std::string, kWinSlotCount> texts;

	std::string& operator[](int slot) { return texts[static_cast<size_t>(slot)]; }
	const std::string& operator[](int slot) const { return texts[static_cast<size_t>(slot)]; }

	// The 49 stored keys in file order; slots 9 and 27 are not written or read.
	void Jsonize(JsonIO& io);
};

// The stream form of a placement slot: its byte count (one byte below 255, else 255 and
// the count as 32-bit little-endian), then the bytes.
std::string EncodePlacement(std::string_view bytes);
// Reads that stream back; false when it is cut short.
bool DecodePlacement(std::string_view stream, std::string& bytes);
