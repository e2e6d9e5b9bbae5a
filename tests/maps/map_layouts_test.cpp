/*
 * Checks how map layouts are read from and written to the configuration's JSON, and how they are
 * found and named in memory. LoadFromJson reads over whatever the container already holds: the
 * "Maps" array sets the number of layouts, while a key that is absent leaves its field alone.
 * StoreAsJson gives the same section back, down to key order and spacing. The remaining tests
 * cover look-up by name and file, stable layout addresses, and image names, which are taken from
 * the global DeviceList at the time of the call.
 */
#include "base/json_tree.h"
#include "maps/map_layouts.h"

#include <gtest/gtest.h>

#include "devices/device.h"

namespace {

// A section as the configuration file holds it: keys in the order they are written.
const char* const kSection = R"({
    "Maps": [
        {
            "Cfg": {
                "Name": "Ground floor",
                "Layout": "/home/u/plans/ground.png",
                "Resize": false,
                "KeepRatio": true,
                "FlashActiveCtrl": false
            },
            "DevImgs": [
                {
                    "DevCtrlId": {
                        "Device": {
                            "ID": 3
                        },
                        "Control": {
                            "ID": 2
                        }
                    },
                    "X": 120,
                    "Y": -4,
                    "CustImg": "/nowhere/lamp.png",
                    "CustImgActive": "/nowhere/lamp-on.png",
                    "ImageType": 0
                },
                {
                    "DevCtrlId": {
                        "Device": {
                            "ID": 4
                        },
                        "Control": {
                            "ID": 0
                        }
                    },
                    "X": null,
                    "Y": 30,
                    "CustImg": "",
                    "CustImgActive": "",
                    "ImageType": 11
                }
            ]
        },
        {
            "Cfg": {
                "Name": "Loft",
                "Layout": "",
                "Resize": true,
                "KeepRatio": false,
                "FlashActiveCtrl": true
            },
            "DevImgs": []
        }
    ]
})";

// A parse error is recorded without ending the test, since ASSERT_TRUE cannot be used in a
// function that returns a value.
Json Parse(const char* text)
{
	Json j;
	EXPECT_TRUE(ParseJson(text, j)) << text;
	return j;
}

// Comparing text rather than trees makes a changed key order or number format fail too.
std::string Written(MAP_LAYOUTS& layouts)
{
	return DumpJson(StoreAsJson(layouts));
}

TEST(MapLayoutsJson, ReadOverExistingRecordsAndWrittenBackByteIdentical)
{
	// Whatever the container held before (more layouts, more images, painting state),
	// reading the section gives exactly the section back.
	for(int before : {0, 1, 4}) {
		// The section has two layouts, so the container has to grow from 0, reuse one and add one
		// from 1, and drop two from 4.
		MAP_LAYOUTS layouts;
		for(int i = 0; i < before; i++) {
			MAP_LAYOUT& l = layouts.Add();
			l.Cfg.Name = "old";
			l.DevImgs.resize(3);
			l.DevImgs[0].X = 77;
			// Flash and Active are not part of the section, so stale values disappear only if
			// loading clears them.
			l.DevImgs[0].Flash = 7;
			l.DevImgs[0].Active = true;
		}
		ASSERT_TRUE(LoadFromJson(layouts, Parse(kSection)));
		EXPECT_EQ(Written(layouts), kSection) << "before: " << before;
		ASSERT_EQ(layouts.GetCount(), 2);
		const MAP_DEV_IMG& img = layouts.Get(0)->DevImgs[0];
		EXPECT_EQ(img.Flash, 0) << "painting state starts cleared";
		EXPECT_FALSE(img.Active);
		EXPECT_FALSE(layouts.Get(0)->DevImgs[1].X.has_value()) << "null is an empty position";
		EXPECT_EQ(layouts.Get(0)->DevImgs[1].Y, 30);
	}
}

TEST(MapLayoutsJson, MissingPartsLeaveDefaultsOrWhatWasThere)
{
	struct CASE {
		const char* text;
		int layouts;      // expected count after reading over one existing layout
		std::string name; // of the first layout
	};
	// An absent "Maps" and an empty one differ: the first keeps the existing layout, the second
	// removes it. In the last case the empty first entry reuses the layout named "kept", and the
	// second entry adds a new one.
	const CASE cases[] = {
	    {"{}", 1, "kept"},                                   // no "Maps": nothing changes
	    {R"({"Maps": []})", 0, ""},                          // no layouts
	    {R"({"Maps": [{}, {"DevImgs": [{}]}]})", 2, "kept"}, // keys absent: fields as they were
	};
	for(const CASE& c : cases) {
		MAP_LAYOUTS layouts;
		layouts.Add().Cfg.Name = "kept";
		ASSERT_TRUE(LoadFromJson(layouts, Parse(c.text))) << c.text;
		ASSERT_EQ(layouts.GetCount(), c.layouts) << c.text;
		if(c.layouts > 0) {
			EXPECT_EQ(layouts.GetName(0), c.name) << c.text;
		}
	}
	// A new layout without "Cfg" takes the defaults; a new image the initial values.
	MAP_LAYOUTS layouts;
	ASSERT_TRUE(LoadFromJson(layouts, Parse(R"({"Maps": [{"DevImgs": [{}]}]})")));
	const MAP_LAYOUT& l = *layouts.Get(0);
	EXPECT_EQ(l.Cfg.Name, "");
	EXPECT_EQ(l.Cfg.Layout, "");
	EXPECT_TRUE(l.Cfg.Resize);
	EXPECT_FALSE(l.Cfg.KeepRatio);
	EXPECT_TRUE(l.Cfg.FlashActiveCtrl);
	// An absent "X" leaves the initial 0, which is a real position; only an explicit null makes
	// the image unplaced.
	EXPECT_EQ(l.DevImgs[0].X, 0);
	EXPECT_EQ(l.DevImgs[0].Y, 0);
	EXPECT_EQ(l.DevImgs[0].DevCtrlId.DeviceId, 0);
	EXPECT_EQ(l.DevImgs[0].ImageType, kMapImgCustom);
}

TEST(MapLayoutsJson, WrongTypeIsReportedAndLeavesThePosition)
{
	MAP_LAYOUTS layouts;
	std::string error;
	EXPECT_FALSE(
	    LoadFromJson(layouts, Parse(R"({"Maps": [{"Cfg": {"Name": "a"}, "DevImgs": [{"X": "ten"}]}]})"), &error));
	EXPECT_NE(error.find("X"), std::string::npos) << error;
	// The failed load is not rolled back: the layout read so far stays in the container, so a
	// caller that gets false must not take it as unchanged.
	ASSERT_EQ(layouts.GetCount(), 1);
	EXPECT_EQ(layouts.Get(0)->DevImgs[0].X, 0) << "a wrong value does not change the position";
}

TEST(MapLayouts, FindTakesTheLastExactMatchAndAddressesStayValid)
{
	MAP_LAYOUTS layouts;
	// The references returned by Add are held across later calls to Add and Remove, so layouts
	// must not move in memory when the container changes.
	MAP_LAYOUT& first = layouts.Add();
	first.Cfg = {"Hall", "/p/hall.png", true, false, true};
	MAP_LAYOUT& other = layouts.Add();
	// The same name with another file, so a match on the name alone would not be enough.
	other.Cfg = {"Hall", "/p/other.png", true, false, true};
	MAP_LAYOUT& second = layouts.Add();
	second.Cfg = {"Hall", "/p/hall.png", true, false, true};
	// The first and third layouts match equally; position 2 shows that the later one wins.
	int pos = -1;
	EXPECT_EQ(layouts.Find("Hall", "/p/hall.png", &pos), &second);
	EXPECT_EQ(pos, 2);
	EXPECT_EQ(layouts.Find("hall", "/p/hall.png"), nullptr) << "names compare exactly";
	// Positions do shift, unlike addresses: the last layout moves from 2 to 1.
	layouts.Remove(0);
	EXPECT_EQ(layouts.Get(0), &other) << "a layout keeps its address when others go";
	EXPECT_EQ(layouts.IndexOf(&second), 1);
}

TEST(MapLayouts, ImageNamesFollowTheDeviceListAndEmptyWhenGone)
{
	DEVICE* device = DeviceList.Add();
	device->Cfg.Name = "Hall";
	device->Ctrls.resize(2);
	device->Ctrls[0].ID = 1;
	device->Ctrls[0].Cfg.Name = "Fan";
	device->Ctrls[1].ID = 5;
	device->Ctrls[1].Cfg.Name = "Lamp";
	MAP_DEV_IMG deviceImg, ctrlImg, goneImg;
	// The -1 entries are positions not looked up yet. Control id 0 names the device itself, 5 is
	// its second control, and 9 belongs to no control.
	deviceImg.DevCtrlId = {device->ID, -1, 0, -1};
	ctrlImg.DevCtrlId = {device->ID, -1, 5, -1};
	goneImg.DevCtrlId = {device->ID, -1, 9, -1};
	EXPECT_EQ(deviceImg.GetName(), device->GetName());
	// The expected name comes from the control with the device's own UseIpso setting, so the test
	// does not depend on how names are put together.
	EXPECT_EQ(ctrlImg.GetName(), device->Ctrls[1].GetName(device->Cfg.UseIpso));
	EXPECT_EQ(ctrlImg.DevCtrlId.CtrlPos, 1) << "the look-up refreshes the cached position";
	EXPECT_EQ(goneImg.GetName(), "");
	DeviceList.Remove(device);
	EXPECT_EQ(deviceImg.GetName(), "");

	MAP_LAYOUT layout;
	// The device is already gone here, so Shows has to compare the ids stored in the images.
	// Control 1 did exist on the device, but no image refers to it.
	layout.DevImgs = {deviceImg, ctrlImg};
	EXPECT_TRUE(layout.Shows(deviceImg.DevCtrlId.DeviceId, 0));
	EXPECT_TRUE(layout.Shows(deviceImg.DevCtrlId.DeviceId, 5));
	EXPECT_FALSE(layout.Shows(deviceImg.DevCtrlId.DeviceId, 1));
}

} // namespace
