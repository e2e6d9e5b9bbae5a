// What a discovery answer becomes: the managed device or found device at the sender's
// address, a new entry in one of the two lists, or nothing; the found list stays within
// its limit however many senders answer.

#include "devices/discovery_intake.h"

#include <gtest/gtest.h>

#include "coap/coap_msg.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "tests/support/fake_clock.h"
#include "tests/support/heap_in_use.h"

namespace {

COAP_MSG Answer(int format, const std::string& payload)
{
	COAP_MSG msg;
	msg.Type = 2; // acknowledgement
	msg.Code = 205;
	msg.Format = format;
	msg.Payload = payload;
	return msg;
}

void Fill(DEVICE_LIST& list, const std::vector<std::string>& addresses)
{
	for(const std::string& address : addresses) {
		DEVICE* d = list.Add();
		d->Cfg.IpAdr = address;
		d->Cfg.Name = "at " + address;
	}
}

TEST(DiscoveryIntake, OutcomeTable)
{
	enum { kNone, kManaged, kFound };
	struct CASE {
		const char* name;
		std::vector<std::string> managed, found;
		bool autoAdd, create;
		const char* sender;
		INTAKE what;
		int list;                     // where the result stands
		int index;                    // its position there
		int managedCount, foundCount; // the list sizes afterwards
	};
	// clang-format off
	const CASE cases[] = {
	    {"managed device", {"192.0.2.1", "192.0.2.2"}, {}, true, true, "192.0.2.2", INTAKE::Known, kManaged, 1, 2, 0},
	    {"managed before found", {"192.0.2.2"}, {"192.0.2.2"}, false, true, "192.0.2.2", INTAKE::Known, kManaged, 0, 1, 1},
	    {"the last of two at one address", {"192.0.2.2", "192.0.2.2"}, {}, false, true, "192.0.2.2", INTAKE::Known,
	     kManaged, 1, 2, 0},
	    {"found device, even with automatic adding", {"192.0.2.1"}, {"192.0.2.3"}, true, true, "192.0.2.3",
	     INTAKE::FoundAgain, kFound, 0, 1, 1},
	    {"known without create", {"192.0.2.1"}, {}, false, false, "192.0.2.1", INTAKE::Known, kManaged, 0, 1, 0},
	    {"unknown without create", {"192.0.2.1"}, {"192.0.2.3"}, true, false, "192.0.2.9", INTAKE::Ignored, kNone, 0,
	     1, 1},
	    {"addresses compare exactly", {"192.0.2.50"}, {"192.0.2.50"}, false, false, "192.0.2.5", INTAKE::Ignored,
	     kNone, 0, 1, 1},
	    {"automatic adding: a new managed device", {"192.0.2.1"}, {"192.0.2.3"}, true, true, "192.0.2.9",
	     INTAKE::NewManaged, kManaged, 1, 2, 1},
	    {"otherwise a new found device", {"192.0.2.1"}, {"192.0.2.3"}, false, true, "192.0.2.9", INTAKE::NewFound,
	     kFound, 1, 1, 2},
	};
	// clang-format on
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		FAKE_CLOCK clock;
		DEVICE_LIST managed(clock), found(clock);
		Fill(managed, c.managed);
		Fill(found, c.found);
		DISCOVERY_CFG cfg;
		cfg.AutoAddDevices = c.autoAdd;
		const DISCOVERY_INTAKE got =
		    TakeDiscoveryAnswer(managed, found, cfg, c.sender, 4, c.create, Answer(40, "</3311/0/5850>"), clock);
		EXPECT_EQ(got.What, c.what);
		EXPECT_EQ(managed.GetCount(), c.managedCount);
		EXPECT_EQ(found.GetCount(), c.foundCount);
		if(c.list == kNone) {
			EXPECT_EQ(got.Device, nullptr);
			continue;
		}
		EXPECT_EQ(got.Device, (c.list == kManaged ? managed : found).Get(c.index));
		EXPECT_EQ(got.IsNew(), c.what == INTAKE::NewManaged || c.what == INTAKE::NewFound);
		if(!got.IsNew()) {
			EXPECT_EQ(got.Device->Cfg.Name, std::string("at ") + c.sender) << "a device found again is kept as it is";
		}
	}
}

TEST(DiscoveryIntake, NewEntryTakesItsNameAdapterAndResourcesFromTheAnswer)
{
	FAKE_CLOCK clock;
	DEVICE_LIST managed(clock), found(clock);
	Fill(found, {"192.0.2.3", "192.0.2.4"});
	DISCOVERY_CFG cfg;
	const COAP_MSG links = Answer(40, "</3311/0/5850>;obs,</3303/0/5700>");
	const DISCOVERY_INTAKE made = TakeDiscoveryAnswer(managed, found, cfg, "fe80::7", 3, true, links, clock);
	ASSERT_EQ(made.What, INTAKE::NewFound);
	EXPECT_EQ(made.Device->Cfg.Name, "Device 3") << "numbered after the count of its own list";
	EXPECT_EQ(made.Device->Cfg.IpAdr, "fe80::7");
	EXPECT_EQ(made.Device->Cfg.NetIfaceNum, 3);
	ASSERT_EQ(made.Device->Resources.size(), 2u);
	EXPECT_EQ(made.Device->Resources[1].Path, "/3303/0/5700");
	EXPECT_EQ(made.Device->LinkText, links.Payload);

	// An answer that lists no resources leaves both empty.
	cfg.AutoAddDevices = true;
	const DISCOVERY_INTAKE bare =
	    TakeDiscoveryAnswer(managed, found, cfg, "192.0.2.8", 1, true, Answer(60, "x"), clock);
	ASSERT_EQ(bare.What, INTAKE::NewManaged);
	EXPECT_EQ(bare.Device->Cfg.Name, "Device 1");
	EXPECT_TRUE(bare.Device->Resources.empty());
	EXPECT_EQ(bare.Device->LinkText, "");
}

// Loopback addresses only: nothing is ever sent to a made-up device elsewhere.
std::string Sender(int n)
{
	return "127.2." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

// Twenty thousand senders answer while automatic adding is off: the found list fills up to
// its limit and keeps what it holds, in a bounded amount of memory; what each further
// answer becomes then, and after an entry has left.
TEST(DiscoveryIntake, FoundListStopsAtItsLimit)
{
	FAKE_CLOCK clock;
	DEVICE_LIST managed(clock), found(clock);
	Fill(managed, {"192.0.2.1"});
	DISCOVERY_CFG cfg;
	const COAP_MSG answer = Answer(40, "</3311/0/5850>");
	constexpr int kSenders = 20000;
	// A found entry takes some 2 kB of heap under the sanitizer: the entries kept take about
	// 9 MB, all 20,000 would take 45 MB.
	constexpr size_t kHeapBound = 16u << 20;
	const size_t heapBefore = HeapInUse();
	int made = 0, full = 0;
	for(int i = 0; i < kSenders; i++) {
		const INTAKE what = TakeDiscoveryAnswer(managed, found, cfg, Sender(i), 1, true, answer, clock).What;
		made += what == INTAKE::NewFound;
		full += what == INTAKE::FoundFull;
	}
	EXPECT_LT(HeapInUse() - heapBefore, kHeapBound);
	EXPECT_EQ(made, kFoundLimit);
	EXPECT_EQ(full, kSenders - kFoundLimit);
	ASSERT_EQ(found.GetCount(), kFoundLimit);
	EXPECT_EQ(found.Get(kFoundLimit - 1)->Cfg.IpAdr, Sender(kFoundLimit - 1)) << "the first ones are kept";

	struct CASE {
		const char* name;
		std::string sender;
		bool autoAdd, create;
		INTAKE what;
		int foundCount; // afterwards
	};
	// clang-format off
	const CASE cases[] = {
	    {"a listed sender is found again", Sender(17), false, true, INTAKE::FoundAgain, kFoundLimit},
	    {"so is the last one listed", Sender(kFoundLimit - 1), false, true, INTAKE::FoundAgain, kFoundLimit},
	    {"a managed device is known", "192.0.2.1", false, true, INTAKE::Known, kFoundLimit},
	    {"a new sender is not listed", Sender(kSenders), false, true, INTAKE::FoundFull, kFoundLimit},
	    {"nor made without create", Sender(kSenders), false, false, INTAKE::Ignored, kFoundLimit},
	    {"automatic adding is not held back", Sender(kSenders), true, true, INTAKE::NewManaged, kFoundLimit},
	};
	// clang-format on
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		cfg.AutoAddDevices = c.autoAdd;
		const DISCOVERY_INTAKE got = TakeDiscoveryAnswer(managed, found, cfg, c.sender, 1, c.create, answer, clock);
		EXPECT_EQ(got.What, c.what);
		EXPECT_EQ(found.GetCount(), c.foundCount);
		if(got.Device) {
			EXPECT_EQ(got.Device->Cfg.IpAdr, c.sender);
		}
	}

	// An entry that leaves makes room for one sender; the others are still found.
	cfg.AutoAddDevices = false;
	ASSERT_TRUE(found.Remove(found.Get(17)));
	EXPECT_EQ(TakeDiscoveryAnswer(managed, found, cfg, Sender(kSenders + 1), 1, true, answer, clock).What,
	          INTAKE::NewFound);
	EXPECT_EQ(TakeDiscoveryAnswer(managed, found, cfg, Sender(17), 1, true, answer, clock).What, INTAKE::FoundFull);
	const DISCOVERY_INTAKE again = TakeDiscoveryAnswer(managed, found, cfg, Sender(18), 1, true, answer, clock);
	EXPECT_EQ(again.What, INTAKE::FoundAgain);
	EXPECT_EQ(again.Device, found.Get(17));
}

} // namespace
