#pragma once

// The rules behind the device settings dialog, without Qt: which adapters the Network
// Interface list offers, which input keeps the dialog open (and with what message), and
// how the edited settings are stored over the device's own.

#include <optional>
#include <string>
#include <vector>

#include "devices/device_cfg.h"
#include "net/net_adapter.h"

class DEVICE;
class DEVICE_LIST;
class NETWORKS;

// One entry of the Network Interface list after "Any".
struct NETIF_ENTRY {
	std::string Name;
	int Number = 0; // the adapter's Number, what the device stores
};

// OfferedNetIfs: the adapters with a name and at least one address whose first address is
// not a loopback address and that the filter does not disable, in the order given.
std::vector<NETIF_ENTRY> OfferedNetIfs(const std::vector<NET_ADAPTER>& adapters, const NETWORKS& filter);

// Why OK cannot store the input.
struct DEVICE_INPUT_ERROR {
	std::string Title;
	std::string Text;
};

// CheckDeviceInput: the first of: an empty name, an empty address, an address that another
// device of `devices` than `edited` (null for a new device) has exactly (case counts).
std::optional<DEVICE_INPUT_ERROR> CheckDeviceInput(const DEVICE_LIST& devices, const DEVICE* edited,
                                                   const std::string& name, const std::string& ipAdr);

// What the dialog hands back once accepted.
struct DEVICE_INPUT {
	std::string Name;
	std::string IpAdr;
	std::string Description;
	std::optional<int> NetIfaceNum;   // the chosen adapter's Number (0 "Any"); none: none chosen
	std::optional<int> LoggingLevel;  // the chosen level; none: none chosen
	std::optional<int> PollingPeriod; // seconds, once another entry than the opening one is chosen
	std::optional<int> RespTimeout;   // none while the field is empty
	std::optional<int> RetryCnt;      // none while the field is empty
	bool Tls = false;
	std::string PskKey;
	std::string PskId;
	bool UseIpso = true;
};

// The least reply time-out in seconds and the least retry count that are stored.
inline constexpr int kLeastRespTimeout = 1;
inline constexpr int kLeastRetryCnt = 0;

// What storing the input changed.
struct DEVICE_CHANGES {
	bool Name = false;
	bool IpAdr = false;
	bool NetIfaceNum = false;
	bool Description = false;
	bool PollingPeriod = false;
	bool Any = false; // any field, the five above included
};

// ApplyDeviceEdit stores the fields of `input` that differ into `stored`. What the input
// leaves open (no entry chosen, an empty number field) keeps the stored value; a time-out
// below kLeastRespTimeout and a retry count below kLeastRetryCnt are raised to them.
DEVICE_CHANGES ApplyDeviceEdit(DEVICE_CFG& stored, const DEVICE_INPUT& input);
