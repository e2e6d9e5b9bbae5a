// The rows of the network settings and how the filter is rebuilt from them.

#include "devices/forms/network_rows.h"

#include <gtest/gtest.h>

#include "devices/listeners.h"
#include "tests/devices/forms/adapter_fixture.h"

namespace {

// NetworkRows turns adapters and a filter into rows to switch on and off, and StoreNetworkRows
// turns the edited rows back into the filter. The filter holds the disabled adapters, so an empty
// one means that everything is on. These four adapters give four rows: none for lo, two for eth0,
// one for wlan0, and one for tap0, whose first address is loopback. Summary and Stored flatten
// rows and filter into text, so one comparison covers order and content.
const std::vector<NET_ADAPTER> kAdapters = {
    Adapter("lo", 1, "Loopback", {"127.0.0.1", "::1"}),
    Adapter("eth0", 2, "Ethernet", {"192.168.1.5", "fe80::1"}),
    Adapter("wlan0", 3, "Wireless", {"10.0.0.7"}),
    Adapter("tap0", 4, "Ethernet", {"localhost", "172.16.0.1"}),
};

std::string Summary(const std::vector<NETWORK_ROW>& rows)
{
	std::string s;
	for(const NETWORK_ROW& r : rows)
		s += r.Name + " " + (r.Enabled ? "on " : "off ") + r.Address + " " + std::to_string(r.Number) + " " +
		     r.Description + ";";
	return s;
}

std::string Stored(const NETWORKS& filter)
{
	std::string s;
	for(const NETWORK& n : filter.Items)
		s += n.Name + "/" + std::to_string(n.IfaceNum) + "/" + n.Description + ";";
	return s;
}

} // namespace

TEST(NetworkRows, OneRowPerNonLoopbackAddressWithItsAdaptersState)
{
	NETWORKS filter;
	filter.Items = {{3, "wlan0", "Wireless"}, {9, "eth0", "Ethernet"}}; // eth0 was renumbered since
	EXPECT_EQ(Summary(NetworkRows(kAdapters, filter)), "eth0 on 192.168.1.5 2 Ethernet;eth0 on fe80::1 2 Ethernet;"
	                                                   "wlan0 off 10.0.0.7 3 Wireless;"
	                                                   "tap0 on 172.16.0.1 4 Ethernet;");
	EXPECT_TRUE(NetworkRows({Adapter("lo", 1, "Loopback", {"127.0.0.1", "::1"})}, filter).empty());
}

TEST(NetworkRows, TheFilterIsRebuiltOnlyWhenARowDisagreesWithIt)
{
	struct ROW {
		const char* what;
		std::vector<NETWORK> before;
		std::vector<bool> enabled; // per row: eth0 v4, eth0 v6, wlan0, tap0
		bool changed;
		// The filter afterwards, in the form Stored gives it. Where nothing changed it equals the
		// filter before, stale entries included.
		const char* after;
	};
	const ROW rows[] = {
	    {"nothing toggled", {}, {true, true, true, true}, false, ""},
	    {"nothing toggled, stale entry kept", {{7, "usb0", "Modem"}}, {true, true, true, true}, false, "usb0/7/Modem;"},
	    {"one address of two disables its adapter", {}, {true, false, true, true}, true, "eth0/2/Ethernet;"},
	    {"each disabled row adds its adapter",
	     {},
	     {false, false, false, true},
	     true,
	     "eth0/2/Ethernet;eth0/2/Ethernet;wlan0/3/Wireless;"},
	    {"enabling again empties it", {{3, "wlan0", "Wireless"}}, {true, true, true, true}, true, ""},
	    {"a renumbered entry is replaced",
	     {{9, "wlan0", "Wireless"}},
	     {true, true, false, true},
	     true,
	     "wlan0/3/Wireless;"},
	};
	for(const ROW& row : rows) {
		NETWORKS filter;
		filter.Items = row.before;
		std::vector<NETWORK_ROW> listed = NetworkRows(kAdapters, filter);
		// The loop below indexes row.enabled by row, so a different count has to end the test here
		// instead of reading past the end.
		ASSERT_EQ(listed.size(), row.enabled.size()) << row.what;
		for(size_t i = 0; i < listed.size(); i++)
			listed[i].Enabled = row.enabled[i];
		// The renumbered case shows the comparison: entry 9 does not match wlan0 with number 3, so
		// its row starts as on. Switching it off disagrees with the filter, and the rebuild drops
		// the old entry.
		EXPECT_EQ(StoreNetworkRows(filter, kAdapters, listed), row.changed) << row.what;
		EXPECT_EQ(Stored(filter), row.after) << row.what;
	}
}
