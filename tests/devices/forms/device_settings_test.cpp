// The rules of the device settings dialog: the adapters offered, the input refused on OK
// with its message, and the storing of the input over the device's settings.

#include "devices/forms/device_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "devices/device_list.h"
#include "devices/listeners.h"

namespace {

// Checks the dialog's rules without opening a window, one test per step. OfferedNetIfs narrows the
// adapters to a choice, CheckDeviceInput returns an error or nothing, and ApplyDeviceEdit writes
// the input into a DEVICE_CFG and returns flags for what changed. The last two are driven by
// tables whose rows name the case, shown by SCOPED_TRACE on a failure. NumberedAdapter gives its
// adapters the same description, so in the filter test they differ by name and number.
NET_ADAPTER NumberedAdapter(int number, const std::string& name, std::vector<std::string> addresses)
{
	NET_ADAPTER a;
	a.Number = number;
	a.AdapterName = name;
	a.Description = "Ethernet";
	for(const std::string& text : addresses)
		a.Addresses.push_back({text});
	return a;
}

} // namespace

TEST(DeviceSettings, OffersNamedAdaptersWithANonLoopbackFirstAddressThatAreNotDisabled)
{
	// Three of the nine remain: 1, 5 and 6 start with a loopback address, 3 has no name, 4 has no
	// address, and 9 is disabled by the filter below.
	const std::vector<NET_ADAPTER> adapters = {
	    NumberedAdapter(1, "lo", {"127.0.0.1", "::1"}),
	    NumberedAdapter(2, "eth0", {"192.168.1.4", "fe80::1"}),
	    NumberedAdapter(3, "", {"10.0.0.2"}),
	    NumberedAdapter(4, "tun0", {}),
	    NumberedAdapter(5, "lo6", {"::1"}),
	    NumberedAdapter(6, "odd", {"localhost"}),
	    NumberedAdapter(7, "mixed", {"10.1.1.1", "127.0.0.1"}), // only the first address counts
	    NumberedAdapter(8, "wlan0", {"fe80::2"}),
	    NumberedAdapter(9, "eth1", {"172.16.0.3"}),
	};
	NETWORKS filter;
	filter.Add(adapters[8]);
	// Disabled means name, number and description all match.
	NET_ADAPTER other = adapters[1];
	// Name and description still match eth0, but 42 is not its number 2, so this entry must leave
	// eth0 on offer.
	other.Number = 42;
	filter.Add(other);

	std::vector<std::string> offered;
	for(const NETIF_ENTRY& e : OfferedNetIfs(adapters, filter))
		offered.push_back(e.Name + "#" + std::to_string(e.Number));
	// The Number is kept, not the position in the filtered list.
	EXPECT_EQ(offered, (std::vector<std::string>{"eth0#2", "mixed#7", "wlan0#8"}));
}

TEST(DeviceSettings, RefusesAnEmptyNameAnEmptyAddressAndAnotherDevicesExactAddress)
{
	DEVICE_LIST devices;
	// Both references are used after the second Add, so the list has to keep a device in place
	// when it grows.
	DEVICE& kitchen = *devices.Add();
	kitchen.Cfg.Name = "Kitchen";
	kitchen.Cfg.IpAdr = "lamp.home";
	DEVICE& hall = *devices.Add();
	hall.Cfg.Name = "Hall";
	hall.Cfg.IpAdr = "fe80::1a";
	// The device's display name (with its address when the settings show addresses), without
	// the blank it may end in.
	std::string shown = kitchen.GetName();
	// The name set above keeps the string from being empty, which back() requires.
	if(shown.back() == ' ')
		shown.pop_back();
	// With start position 0, rfind succeeds only if the text begins with "Kitchen".
	ASSERT_EQ(shown.rfind("Kitchen", 0), 0u);
	struct CASE {
		const char* name;
		// nullptr stands for a new device. For an existing one the pointer tells which list entry
		// is being edited, so that its own address is no duplicate: lamp.home passes for Kitchen
		// but not for Hall.
		const DEVICE* edited;
		std::string deviceName, ip;
		std::string title, text; // empty: accepted
	} cases[] = {
	    {"no name, no address: the name first", nullptr, "", "", "Empty Name", "You must enter a unique device name."},
	    {"no address", nullptr, "Porch", "", "Empty IP address", "You must enter an IP address."},
	    {"a new device at a used address", nullptr, "Porch", "lamp.home", "Duplicate IP address",
	     "IP address lamp.home is already used on device " + shown + "."},
	    {"another device's address", &hall, "Hall", "lamp.home", "Duplicate IP address",
	     "IP address lamp.home is already used on device " + shown + "."},
	    {"its own address", &kitchen, "Kitchen", "lamp.home", "", ""},
	    {"a host name in another case", nullptr, "Porch", "Lamp.Home", "", ""},
	    {"an IPv6 address in another case", nullptr, "Porch", "FE80::1A", "", ""},
	    {"a name used by another device", nullptr, "Kitchen", "10.0.0.9", "", ""},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		const std::optional<DEVICE_INPUT_ERROR> error = CheckDeviceInput(devices, c.edited, c.deviceName, c.ip);
		// No error is mapped to empty strings, so an accepted case is one row with empty title and
		// text rather than a separate branch.
		EXPECT_EQ(error ? error->Title : "", c.title);
		EXPECT_EQ(error ? error->Text : "", c.text);
	}
}

TEST(DeviceSettings, StoresWhatDiffersAndKeepsWhatTheInputLeavesOpen)
{
	// The numbers 7, 3, 100, 4 and 2 all differ, so a value stored in the wrong field shows up.
	DEVICE_CFG stored;
	stored.Name = "Yard";
	stored.IpAdr = "10.0.0.5";
	stored.Description = "by the gate";
	stored.NetIfaceNum = 7;
	stored.LoggingLevel = 3;
	stored.PollingPeriod = 100;
	stored.RespTimeout = 4;
	stored.RetryCnt = 2;
	// An input that equals the stored settings, for a case to edit. PollingPeriod is not filled
	// in, and an unset period has to keep the stored 100 without raising its flag.
	auto same = [&] {
		DEVICE_INPUT in;
		in.Name = stored.Name;
		in.IpAdr = stored.IpAdr;
		in.Description = stored.Description;
		in.NetIfaceNum = stored.NetIfaceNum;
		in.LoggingLevel = stored.LoggingLevel;
		in.RespTimeout = stored.RespTimeout;
		in.RetryCnt = stored.RetryCnt;
		in.Tls = stored.Tls;
		in.UseIpso = stored.UseIpso;
		return in;
	};
	struct CASE {
		const char* name;
		std::function<void(DEVICE_INPUT&)> edit;
		std::function<bool(const DEVICE_CFG&)> holds;
		// One sign per flag in this order: "--+--+" means that NetIfaceNum changed, and with it
		// Any.
		std::string changed; // Name IpAdr NetIfaceNum Description PollingPeriod Any, + or -
	} cases[] = {
	    {"nothing edited", [](DEVICE_INPUT&) {}, [](const DEVICE_CFG&) { return true; }, "------"},
	    {"nothing chosen and empty number fields keep the stored values",
	     [](DEVICE_INPUT& in) {
		     // An unset optional is not the same as 0: unset keeps adapter 7, while 0 is stored in
		     // the "Any" case below.
		     in.NetIfaceNum.reset();
		     in.LoggingLevel.reset();
		     in.RespTimeout.reset();
		     in.RetryCnt.reset();
	     },
	     [](const DEVICE_CFG& c) {
		     return c.NetIfaceNum == 7 && c.LoggingLevel == 3 && c.RespTimeout == 4 && c.RetryCnt == 2;
	     },
	     "------"},
	    {"a time-out below a second and a negative retry count are raised",
	     [](DEVICE_INPUT& in) {
		     // From the stored 4 and 2 the input 0 and -3 becomes 1 and 0. These fields have no
		     // flag of their own, so Any alone reports the change.
		     in.RespTimeout = 0;
		     in.RetryCnt = -3;
	     },
	     [](const DEVICE_CFG& c) { return c.RespTimeout == 1 && c.RetryCnt == 0; }, "-----+"},
	    {"another adapter: its number", [](DEVICE_INPUT& in) { in.NetIfaceNum = 12; },
	     [](const DEVICE_CFG& c) { return c.NetIfaceNum == 12; }, "--+--+"},
	    {"\"Any\"", [](DEVICE_INPUT& in) { in.NetIfaceNum = 0; },
	     [](const DEVICE_CFG& c) { return c.NetIfaceNum == 0; }, "--+--+"},
	    {"a period chosen", [](DEVICE_INPUT& in) { in.PollingPeriod = 0; },
	     [](const DEVICE_CFG& c) { return c.PollingPeriod == 0; }, "----++"},
	    {"name, address and description",
	     [](DEVICE_INPUT& in) {
		     in.Name = "Porch";
		     in.IpAdr = "10.0.0.6";
		     // An empty description is a real value and clears the stored text, unlike an optional
		     // left unset.
		     in.Description = "";
	     },
	     [](const DEVICE_CFG& c) { return c.Name == "Porch" && c.IpAdr == "10.0.0.6" && c.Description.empty(); },
	     "++-+-+"},
	    {"the key and the flags",
	     [](DEVICE_INPUT& in) {
		     // As with the time-out, changes to the key, the identity and these flags show in Any
		     // alone.
		     in.Tls = true;
		     in.PskKey = "s3cret";
		     in.PskId = "me";
		     in.UseIpso = false;
	     },
	     [](const DEVICE_CFG& c) { return c.Tls && c.PskKey == "s3cret" && c.PskId == "me" && !c.UseIpso; }, "-----+"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh copy per case, because ApplyDeviceEdit changes the configuration in place and a
		// later case must not see an earlier edit.
		DEVICE_CFG cfg = stored;
		DEVICE_INPUT in = same();
		c.edit(in);
		const DEVICE_CHANGES changes = ApplyDeviceEdit(cfg, in);
		EXPECT_TRUE(c.holds(cfg));
		std::string changed;
		// The order of this list has to match the columns of the expected strings; a further flag
		// means extending each of them.
		for(bool b :
		    {changes.Name, changes.IpAdr, changes.NetIfaceNum, changes.Description, changes.PollingPeriod, changes.Any})
			changed += b ? "+" : "-";
		EXPECT_EQ(changed, c.changed);
	}
}
