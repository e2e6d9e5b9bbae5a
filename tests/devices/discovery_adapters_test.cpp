/*
 * Tests how network adapters are offered for discovery: the text shown for one, which adapters are
 * offered at all, and which port numbers are accepted. The adapters are built by hand, so the
 * results do not depend on the machine. An offer's name and raw description are what a saved entry
 * is later matched by, so the tests carry them from one call into the next.
 */
#include "devices/discovery_adapters.h"

#include <gtest/gtest.h>

#include "devices/discovery.h"
#include "devices/listeners.h"

namespace {

// The adapter is up; tests set Loopback, NoMulticast or a lowered Up themselves.
NET_ADAPTER Adapter(const char* name, int number, const char* description, std::vector<std::string> addresses)
{
	NET_ADAPTER a;
	a.AdapterName = name;
	a.Number = number;
	a.Description = description;
	a.Up = true;
	for(std::string& t : addresses)
		a.Addresses.push_back({std::move(t)});
	return a;
}

TEST(AdapterOfferText, DescriptionThenAddressesWithAndBeforeTheLast)
{
	// The Loopback flag decides the text, not the name: the last case is also called "lo" but has
	// no flag and gives an empty text.
	NET_ADAPTER loop = Adapter("lo", 1, "", {});
	loop.Loopback = true;
	NET_ADAPTER loopWithAddress = loop;
	loopWithAddress.Addresses.push_back({"127.0.0.1"});
	struct CASE {
		NET_ADAPTER adapter;
		const char* text;
	} cases[] = {
	    {Adapter("eth0", 2, "LAN", {"10.0.0.5"}), "LAN for 10.0.0.5"},
	    {Adapter("eth0", 2, "LAN", {"10.0.0.5", "fe80::1"}), "LAN for 10.0.0.5 and fe80::1"},
	    {Adapter("eth0", 2, "", {"A", "B", "C"}), "for A B and C"},
	    {Adapter("eth0", 2, "LAN", {}), "LAN"},
	    {loop, "Loop back port"},
	    {loopWithAddress, "Loop back port for 127.0.0.1"},
	    {Adapter("lo", 1, "", {}), ""}, // no description and no loopback: nothing to say
	};
	for(const CASE& c : cases)
		EXPECT_EQ(AdapterOfferText(c.adapter), c.text) << c.adapter.AdapterName << " " << c.text;
}

TEST(NewAdapterOffers, SkipsUnfitAndListedAdaptersAndKeepsTheRawDescription)
{
	NET_ADAPTER lan = Adapter("eth0", 2, "Ethernet", {"10.0.0.5"});
	NET_ADAPTER wifi = Adapter("wlan0", 3, "Wireless", {"192.168.1.9", "fe80::9"});
	// An adapter that is down is still offered, with a status saying so, unlike one without
	// multicast.
	wifi.Up = false;
	NET_ADAPTER tun = Adapter("tun0", 4, "Tunnel", {"10.8.0.1"});
	tun.NoMulticast = true;
	NET_ADAPTER dock = Adapter("docker0", 5, "Bridge", {"172.17.0.1"});
	NETWORKS filter;
	// Adapters in the filter are left out, so dock is missing from the offers below.
	filter.Add(dock);

	const std::vector<ADAPTER_OFFER> all = NewAdapterOffers({lan, wifi, tun, dock}, filter, {});
	ASSERT_EQ(all.size(), 2u) << "no multicast and disabled adapters are not offered";
	EXPECT_EQ(all[0].Name, "eth0");
	EXPECT_EQ(all[0].Status, "");
	EXPECT_EQ(all[0].Text, "Ethernet for 10.0.0.5");
	EXPECT_EQ(all[0].Description, "Ethernet");
	EXPECT_EQ(all[1].Name, "wlan0");
	EXPECT_EQ(all[1].Status, "Network is down");
	EXPECT_EQ(all[1].Text, "Wireless for 192.168.1.9 and fe80::9");

	// An entry made from an offer keeps the offer's raw description and so matches its adapter.
	DISCOVER_NET entry;
	entry.Name = all[0].Name;
	entry.Description = all[0].Description;
	// Shares the name with wifi but not the description, so it must not hide wifi.
	DISCOVER_NET sameNameOtherKind;
	sameNameOtherKind.Name = "wlan0";
	sameNameOtherKind.Description = "Ethernet";
	const std::vector<ADAPTER_OFFER> left = NewAdapterOffers({lan, wifi}, filter, {entry, sameNameOtherKind});
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0].Name, "wlan0") << "listed means name and description both match";
}

TEST(IsCustomPortValid, OnlyUdpPortNumbers)
{
	struct CASE {
		// Wider than a port, so that bad values arrive whole: cut to 16 bits, -1 would turn into
		// the valid 65535.
		long long port;
		bool valid;
	} cases[] = {{0, false}, {1, true}, {5683, true}, {65535, true}, {65536, false}, {-1, false}, {1LL << 32, false}};
	for(const CASE& c : cases)
		EXPECT_EQ(IsCustomPortValid(c.port), c.valid) << c.port;
}

} // namespace
