// Saves that answers from the network cause: gathered to at most one a second and made at
// exit; automatic adding stops at its limit and says so once, and so does the found list.

#include <gtest/gtest.h>

#include "base/format.h"
#include "devices/discovery.h"
#include "devices/discovery_intake.h"
#include "tests/app/app_fixture.h"
#include "tests/app/discovery_answer.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/qt_wait.h"

namespace {

// Loopback addresses only: nothing is ever sent to a made-up device elsewhere.
std::string Sender(int n)
{
	return Format("127.1.%d.%d", n / 250, n % 250 + 1);
}

struct AUTO_ADD {
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	bool oldAutoAdd = Discovery.Cfg.AutoAddDevices;
	AUTO_ADD() { Discovery.Cfg.AutoAddDevices = true; }
	~AUTO_ADD() { Discovery.Cfg.AutoAddDevices = oldAutoAdd; }
};

TEST(NetworkSaves, AnswersInABurstSaveOnceASecondAndAtExit)
{
	AUTO_ADD s;
	APP& app = s.app;
	const int before = app.store.cfgSaves;
	for(int i = 0; i < 200; i++)
		app.discovery->AddDiscoveredDevice(Sender(i), 0, true, LinkAnswer());
	EXPECT_EQ(DeviceList.GetCount(), 200);
	EXPECT_EQ(app.store.cfgSaves, before + 1) << "the first at once, the rest gathered";
	ASSERT_TRUE(QtWaitUntil([&] { return app.store.cfgSaves == before + 2; }, std::chrono::seconds(3)));
	EXPECT_EQ(app.store.cfgSaves, before + 2);

	// One more is waiting when the application ends: it is written then.
	app.discovery->AddDiscoveredDevice(Sender(500), 0, true, LinkAnswer());
	EXPECT_EQ(app.store.cfgSaves, before + 2);
	app.Shutdown();
	EXPECT_EQ(app.store.cfgSaves, before + 3);
	EXPECT_NE(ReadWholeFile(s.f.CfgPath()).find(Sender(500)), std::string::npos);
}

TEST(NetworkSaves, AutomaticAddingStopsAtItsLimit)
{
	AUTO_ADD s;
	APP& app = s.app;
	app.Startup();
	for(int i = 0; i < kAutoAddLimit + 20; i++)
		app.discovery->AddDiscoveredDevice(Sender(i), 0, true, LinkAnswer());
	EXPECT_EQ(DeviceList.GetCount(), kAutoAddLimit);
	int said = 0;
	for(const std::string& line : s.f.LogLines())
		said += line.find("adds no more") != std::string::npos;
	EXPECT_EQ(said, 1);
	// A device that is already managed is still recognised.
	EXPECT_EQ(app.discovery->AddDiscoveredDevice(Sender(3), 0, true, LinkAnswer()), DeviceList.Get(3));
}

// Twenty thousand senders answer while automatic adding is off: the found list stops at
// its limit, in bounded memory, and the log says so once.
TEST(NetworkSaves, FoundListStopsAtItsLimitAndSaysSoOnce)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_FALSE(Discovery.Cfg.AutoAddDevices);
	app.Startup();
	constexpr int kSenders = 20000;
	// A found entry takes some 2 kB of heap under the sanitizer: the entries kept take about
	// 9 MB, all 20,000 would take 45 MB.
	constexpr size_t kHeapBound = 16u << 20;
	const size_t heapBefore = HeapInUse();
	for(int i = 0; i < kSenders; i++)
		app.discovery->AddDiscoveredDevice(Sender(i), 0, true, LinkAnswer());
	EXPECT_LT(HeapInUse() - heapBefore, kHeapBound);
	EXPECT_EQ(app.discovery->discovered->GetCount(), kFoundLimit);
	EXPECT_EQ(DeviceList.GetCount(), 0);
	int said = 0;
	for(const std::string& line : f.LogLines())
		said += line.find("takes no more") != std::string::npos;
	EXPECT_EQ(said, 1);
	EXPECT_EQ(app.discovery->AddDiscoveredDevice(Sender(5), 0, true, LinkAnswer()), app.discovery->discovered->Get(5))
	    << "a listed sender is still found";
}

} // namespace
