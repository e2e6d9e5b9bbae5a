/*
 * Backs three steps of editing a device: listing adapters to choose from, refusing input that
 * cannot be stored, and writing accepted input over the stored settings. ApplyDeviceEdit does not
 * look for empty or duplicate values, so CheckDeviceInput has to pass first. Fields are written
 * through one helper that notes what differed.
 */
#include "devices/forms/device_settings.h"

#include <algorithm>

#include "base/format.h"
#include "devices/device_list.h"
#include "devices/listeners.h"

std::vector<NETIF_ENTRY> OfferedNetIfs(const std::vector<NET_ADAPTER>& adapters, const NETWORKS& filter)
{
	std::vector<NETIF_ENTRY> entries;
	// The test for no addresses must come before IsLoopbackAddress(0), which asks about the first
	// one.
	for(const NET_ADAPTER& a : adapters)
		if(!a.AdapterName.empty() && !a.Addresses.empty() && !a.IsLoopbackAddress(0) && !filter.IsDisabled(a))
			entries.push_back({a.AdapterName, a.Number});
	return entries;
}

std::optional<DEVICE_INPUT_ERROR> CheckDeviceInput(const DEVICE_LIST& devices, const DEVICE* edited,
                                                   const std::string& name, const std::string& ipAdr)
{
	if(name.empty())
		return DEVICE_INPUT_ERROR{"Empty Name", "You must enter a unique device name."};
	if(ipAdr.empty())
		return DEVICE_INPUT_ERROR{"Empty IP address", "You must enter an IP address."};
	const DEVICE* other = devices.FindByIp(ipAdr);
	// Finding the edited device itself means its address is unchanged; with a null edited, a match
	// is always a duplicate.
	if(other && other != edited) {
		// The display name ends in a blank when it shows no address.
		std::string shown = other->GetName();
		while(!shown.empty() && shown.back() == ' ')
			shown.pop_back();
		return DEVICE_INPUT_ERROR{"Duplicate IP address",
		                          Format("IP address %s is already used on device %s.", ipAdr, shown)};
	}
	return std::nullopt;
}

namespace {

// Writes only on a difference and never clears any, so one flag collects the result of many calls.
template <class T>
bool Store(T& stored, const T& value, bool& any)
{
	if(stored == value)
		return false;
	stored = value;
	any = true;
	return true;
}

} // namespace

DEVICE_CHANGES ApplyDeviceEdit(DEVICE_CFG& stored, const DEVICE_INPUT& input)
{
	DEVICE_CHANGES c;
	c.Name = Store(stored.Name, input.Name, c.Any);
	c.IpAdr = Store(stored.IpAdr, input.IpAdr, c.Any);
	// Falling back to the stored value makes the comparison equal, so an open choice counts as no
	// change.
	c.NetIfaceNum = Store(stored.NetIfaceNum, input.NetIfaceNum.value_or(stored.NetIfaceNum), c.Any);
	c.Description = Store(stored.Description, input.Description, c.Any);
	Store(stored.LoggingLevel, input.LoggingLevel.value_or(stored.LoggingLevel), c.Any);
	c.PollingPeriod = Store(stored.PollingPeriod, input.PollingPeriod.value_or(stored.PollingPeriod), c.Any);
	// The limit applies before the comparison: 0 entered over a stored 1 becomes 1 and is no
	// change.
	if(input.RespTimeout)
		Store(stored.RespTimeout, std::max(*input.RespTimeout, kLeastRespTimeout), c.Any);
	if(input.RetryCnt)
		Store(stored.RetryCnt, std::max(*input.RetryCnt, kLeastRetryCnt), c.Any);
	Store(stored.Tls, input.Tls, c.Any);
	// A key entered again replaces the one that could not be read.
	if(Store(stored.PskKey, input.PskKey, c.Any))
		stored.PskKeyUnread.clear();
	Store(stored.PskId, input.PskId, c.Any);
	Store(stored.UseIpso, input.UseIpso, c.Any);
	return c;
}
