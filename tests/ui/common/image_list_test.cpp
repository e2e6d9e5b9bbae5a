/*
 * Checks a fixed table of images that can be asked for by position or by name. Positions, names
 * and sizes are compared with written-out values, then the images are drawn and inspected, and the
 * different states of a symbol are compared with each other. The last test asks for one image from
 * several threads and uses the count of decoded images to show that the result is shared.
 */
#include "ui/common/image_list.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ImageList, HoldsTheImagesInTheirFixedOrder)
{
	struct CASE {
		int position;
		const char* name;
		int width;
		int height;
	};
	// Every entry whose place or size a consumer relies on, and those that differ from
	// what their names suggest.
	const CASE cases[] = {
	    {0, "Device48", 48, 48},      {1, "Device", 16, 16},
	    {3, "DeviceOffline", 16, 16}, {4, "DeviceAlert", 16, 16},
	    {5, "ControlDevice", 16, 16}, {7, "ControlDeviceActive", 16, 16},
	    {13, "Eye48", 48, 48},        {21, "Globe14", 14, 14},
	    {22, "Switch", 16, 16},       {23, "SwitchActive", 16, 16},
	    {28, "SwitchX24", 24, 24},    {29, "Switch48", 48, 48},
	    {36, "Alert", 16, 14},        {37, "Alert14", 14, 14},
	    {38, "Alert8", 14, 14},       {39, "Button15", 15, 15},
	    {53, "Gear22", 22, 18},       {54, "Cog8", 8, 8},
	    {55, "Cog12", 12, 12},        {56, "PgUp12", 12, 12},
	    {69, "Db12", 12, 12},         {70, "Sort", 16, 16},
	    {73, "App", 32, 32},          {74, "AppDel", 32, 32},
	    {75, "Pir", 16, 16},          {76, "PirActive", 16, 16},
	    {89, "Temperature", 16, 16},  {90, "TemperatureActive", 16, 16},
	    {93, "Minus", 12, 12},        {94, "Plus", 12, 12},
	    {97, "Query48", 48, 48},      {101, "TreeJoin", 16, 8},
	    {102, "zTreeJoin", 9, 16},    {103, "Help12", 12, 12},
	    {105, "Help32", 32, 32},      {106, "Logo", 128, 128},
	};
	// Name and Find are checked as inverses, so moving an entry fails here even if its name still
	// exists. The sizes are literal because a name does not settle them: Alert8 is 14 by 14 and
	// Gear22 is 22 by 18.
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(IMAGECLASS::Name(c.position), c.name);
		EXPECT_EQ(IMAGECLASS::Find(c.name), c.position);
		EXPECT_EQ(IMAGECLASS::Size(c.position), QSize(c.width, c.height));
	}
	EXPECT_EQ(IMAGECLASS::kCount, 107);
	EXPECT_EQ(IMAGECLASS::Alert14, 37);
	EXPECT_EQ(IMAGECLASS::Logo, 106);
}

TEST(ImageList, FindIsExactAndCaseSensitive)
{
	EXPECT_EQ(IMAGECLASS::Find("Logo"), 106);
	for(const char* name : {"logo", "LOGO", "Logo ", "", "Nothing", "treejoin"})
		EXPECT_EQ(IMAGECLASS::Find(name), -1) << name;
	EXPECT_EQ(IMAGECLASS::Find("zTreeJoin"), 102);
	// The two positions just outside 0 to 106 must give a null image, and 107 an empty name too.
	EXPECT_TRUE(IMAGECLASS::Get(-1).isNull());
	EXPECT_TRUE(IMAGECLASS::Get(107).isNull());
	EXPECT_TRUE(IMAGECLASS::Name(107).empty());
}

TEST(ImageList, EveryImageDrawsAtItsSize)
{
	for(int i = 0; i < IMAGECLASS::kCount; ++i) {
		SCOPED_TRACE(std::string(IMAGECLASS::Name(i)));
		const QImage image = IMAGECLASS::Get(i);
		// A wrong size ends the test at this image; the scan below runs over the image's own size
		// and stops at the first visible pixel.
		ASSERT_EQ(image.size(), IMAGECLASS::Size(i));
		EXPECT_TRUE(image.hasAlphaChannel());
		// Something was drawn: at least one pixel is not transparent.
		bool drawn = false;
		for(int y = 0; y < image.height() && !drawn; ++y)
			for(int x = 0; x < image.width() && !drawn; ++x)
				drawn = qAlpha(image.pixel(x, y)) != 0;
		EXPECT_TRUE(drawn);
	}
}

TEST(ImageList, StatesOfOneSymbolDiffer)
{
	const int pairs[][2] = {
	    {IMAGECLASS::Device, IMAGECLASS::DeviceOffline},
	    {IMAGECLASS::Device, IMAGECLASS::DeviceAlert},
	    {IMAGECLASS::DeviceOffline, IMAGECLASS::DeviceAlert},
	    {IMAGECLASS::ControlDevice, IMAGECLASS::ControlDeviceActive},
	    {IMAGECLASS::Switch, IMAGECLASS::SwitchActive},
	    {IMAGECLASS::Pir, IMAGECLASS::PirActive},
	    {IMAGECLASS::Light, IMAGECLASS::LightActive},
	    {IMAGECLASS::VoltMeter, IMAGECLASS::VoltMeterActive},
	    {IMAGECLASS::AmpMeter, IMAGECLASS::AmpMeterActive},
	    {IMAGECLASS::PwrMeter, IMAGECLASS::PwrMeterActive},
	    {IMAGECLASS::FreqMeter, IMAGECLASS::FreqMeterActive},
	    {IMAGECLASS::Temperature, IMAGECLASS::TemperatureActive},
	    {IMAGECLASS::App, IMAGECLASS::AppDel},
	};
	// QImage compares pixels, so this fails when two states look the same even if they are
	// separate images.
	for(const auto& p : pairs)
		EXPECT_NE(IMAGECLASS::Get(p[0]), IMAGECLASS::Get(p[1])) << IMAGECLASS::Name(p[0]);
}

// CTest runs every test in a process of its own, so Cog8 is first asked for here.
TEST(ImageList, DecodesEachImageOnceAcrossThreads)
{
	const int before = IMAGECLASS::DecodedCount();
	// Sized before the threads start, so each thread writes its own element and the vector never
	// moves while they run.
	std::vector<QImage> seen(8);
	std::vector<std::thread> threads;
	for(size_t t = 0; t < seen.size(); ++t)
		threads.emplace_back([&seen, t] { seen[t] = IMAGECLASS::Get(IMAGECLASS::Cog8); });
	for(std::thread& t : threads)
		t.join();
	const int after = IMAGECLASS::DecodedCount();
	// At most one rather than exactly one, since the image may already be decoded when other tests
	// ran earlier in the same process.
	EXPECT_LE(after - before, 1);
	// Copies of a QImage keep the cache key of their shared data, so equal keys mean that the
	// threads got one decoded image and not merely equal-looking ones.
	for(const QImage& image : seen)
		EXPECT_EQ(image.cacheKey(), seen[0].cacheKey());
	EXPECT_EQ(IMAGECLASS::Get(IMAGECLASS::Cog8).cacheKey(), seen[0].cacheKey());
	EXPECT_EQ(IMAGECLASS::DecodedCount(), after);
}

} // namespace
