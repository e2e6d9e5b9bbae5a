// Discovery and network-filter settings, and the poll countdown: no sockets involved.

#include <gtest/gtest.h>

#include "base/json_tree.h"
#include "devices/discovery.h"
#include "devices/device_list.h"

namespace {

struct WIRING {
	NETWORKS filter;
	DEVICE_LIST devices;
	LISTENERS listeners{filter, discovery, devices};
	DISCOVERY discovery{filter, listeners};
};

// Jsonize handles both directions; whether it fills the Json or the object depends on the JsonIO
// it is given. The writer works on `out` directly, so the result is complete once the call
// returns.
Json Store(DISCOVERY& d)
{
	Json out;
	JsonIO io = JsonIO::Writer(out);
	d.Jsonize(io);
	return out;
}

TEST(DiscoveryConfig, WritesTheSectionInItsKeyOrderAndReadsItBack)
{
	WIRING w;
	// Comparing the dumped text instead of single values also pins down the order of the keys.
	EXPECT_EQ(Store(w.discovery).dump(),
	          R"({"Cfg":{"AutoAddDevices":false,"UseAllNetInterfaces":false,"PollSecs":120},"Discovers":[]})");

	// The input leaves keys out on purpose: UseAllNetInterfaces in the settings, and everything
	// but the name in the second entry.
	const Json in = Json::parse(R"({"Cfg":{"AutoAddDevices":true,"PollSecs":30},"Discovers":[
	    {"Cfg":{"Name":"eth0","Description":"Ethernet","UseIp4":false,"UseIp6_2":true,"UseIp6_3":true,
	            "UseIp6_5":false,"UseCustomIP":true,"CustomIP":"239.1.2.3","CustomIpPort":5690,"BackGnd":true}},
	    {"Cfg":{"Name":"wlan0"}}]})");
	JsonIO reader = JsonIO::Reader(in);
	w.discovery.Jsonize(reader);
	ASSERT_FALSE(reader.Failed()) << reader.Error();
	EXPECT_TRUE(w.discovery.Cfg.AutoAddDevices);
	EXPECT_FALSE(w.discovery.Cfg.UseAllNetInterfaces) << "a missing key keeps the member";
	EXPECT_EQ(w.discovery.Cfg.PollSecs, 30);
	ASSERT_EQ(w.discovery.GetDiscoverCount(), 2);
	// Refers to an element of the list, so it may be used only before the shrinking read at the
	// end of the test.
	const DISCOVER_NET& added = w.discovery.Discovers[1];
	EXPECT_EQ(added.Name, "wlan0");
	EXPECT_TRUE(added.UseIp4 && added.UseIp6_2) << "a new entry starts from the defaults";
	EXPECT_FALSE(added.UseIp6_3 || added.UseIp6_5 || added.UseCustomIP || added.BackGnd);

	Json out = Store(w.discovery);
	Json expected = in;
	expected["Cfg"]["UseAllNetInterfaces"] = false;
	// The first entry was given with all its keys, so it has to come back unchanged.
	EXPECT_EQ(out["Discovers"][0], expected["Discovers"][0]);
	// The second entry was read with a name alone, yet all ten keys are expected when it is
	// written.
	std::vector<std::string> keys;
	for(auto it = out["Discovers"][1]["Cfg"].begin(); it != out["Discovers"][1]["Cfg"].end(); ++it)
		keys.push_back(it.key());
	EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Description", "UseIp4", "UseIp6_2", "UseIp6_3", "UseIp6_5",
	                                          "UseCustomIP", "CustomIP", "CustomIpPort", "BackGnd"}));

	// Fewer elements on reading shrink the list.
	const Json one = Json::parse(R"({"Discovers":[{"Cfg":{"Name":"x"}}]})");
	JsonIO shrink = JsonIO::Reader(one);
	w.discovery.Jsonize(shrink);
	EXPECT_EQ(w.discovery.GetDiscoverCount(), 1);
}

TEST(NetworkFilter, MatchesOnNameNumberAndDescriptionTogether)
{
	NETWORKS filter;
	const Json in = Json::parse(R"({"DisabledNetworks":[{"Name":"docker0","Description":"Bridge","IfaceNum":4},
	                                                      {"Description":"Ethernet"}]})");
	JsonIO reader = JsonIO::Reader(in);
	filter.Jsonize(reader);
	ASSERT_EQ(filter.Items.size(), 2u);
	// Keys missing from the input leave the number at 0 and the name empty. The last case below
	// matches this entry with just those values.
	EXPECT_EQ(filter.Items[1].IfaceNum, 0);
	EXPECT_EQ(filter.Items[1].Name, "");

	struct CASE {
		const char* name;
		int number;
		const char* description;
		bool disabled;
	} cases[] = {
	    {"docker0", 4, "Bridge", true},
	    {"docker0", 5, "Bridge", false}, // renumbered by the system: no longer the same adapter
	    {"docker0", 4, "bridge", false}, // texts compare exactly
	    {"Docker0", 4, "Bridge", false},
	    {"", 0, "Ethernet", true},
	};
	for(const CASE& c : cases) {
		NET_ADAPTER a;
		a.AdapterName = c.name;
		a.Number = c.number;
		a.Description = c.description;
		EXPECT_EQ(filter.IsDisabled(a), c.disabled) << c.name << " #" << c.number << " " << c.description;
	}

	Json out;
	JsonIO writer = JsonIO::Writer(out);
	filter.Jsonize(writer);
	EXPECT_EQ(out.dump(), R"({"DisabledNetworks":[{"Name":"docker0","Description":"Bridge","IfaceNum":4},)"
	                      R"({"Name":"","Description":"Ethernet","IfaceNum":0}]})");
	// An emptied filter still writes its key with an empty list.
	filter.Clear();
	Json empty;
	JsonIO writer2 = JsonIO::Writer(empty);
	filter.Jsonize(writer2);
	EXPECT_EQ(empty.dump(), R"({"DisabledNetworks":[]})");
}

// The countdown starts at 3 and drops by one each tick; on reaching 0 it is reloaded from
// PollSecs. With 5 the values run 2, 1, 5, so the reload in third place marks the first poll, and
// the next comes five ticks later. With 0 the reload leaves 0, and the following tick goes on to
// -1.
TEST(DiscoveryCountdown, FirstPollOnTheThirdSecondThenEveryPollSecs)
{
	struct CASE {
		int pollSecs;
		std::vector<int> countdown; // after each tick
	} cases[] = {
	    {5, {2, 1, 5, 4, 3, 2, 1, 5}},
	    // 0: after the first poll the countdown only runs below zero, no further poll.
	    {0, {2, 1, 0, -1, -2}},
	};
	for(const CASE& c : cases) {
		WIRING w;
		w.discovery.Cfg.PollSecs = c.pollSecs;
		std::vector<int> seen;
		for(size_t i = 0; i < c.countdown.size(); i++) {
			// Discovery was never opened in this test, so only the countdown is observed and no
			// packet is involved.
			w.discovery.Tick();
			seen.push_back(w.discovery.PollCountdown);
		}
		EXPECT_EQ(seen, c.countdown) << "PollSecs " << c.pollSecs;
	}
}

} // namespace
