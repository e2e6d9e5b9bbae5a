/*
 * Checks how a map image's look changes from one paint to the next, and which facts about its
 * device decide that look. StepImage takes the image and a MAP_IMG_STATE, returns what to draw now
 * and leaves its place in the cycle in the image's Flash and Active, so paints depend on their
 * order. ReadImageState fills such a state from the global DeviceList. The first two tests build
 * states by hand and need no device; the last one adds a device and removes it again.
 */
#include "maps/map_flash.h"

#include <gtest/gtest.h>

#include "devices/device.h"

namespace {

// What one paint shows, written as the cycle tables read: "A" active picture, "N" normal
// picture, "+alarm", "+frame".
std::string Show(const MAP_IMG_LOOK& look)
{
	std::string s = look.activePicture ? "A" : "N";
	if(look.alarm)
		s += "+alarm";
	if(look.frame)
		s += "+frame";
	return s;
}

TEST(MapFlash, CycleOfEachSituationOverSixPaints)
{
	struct CASE {
		const char* situation;
		MAP_IMG_STATE state;
		bool flash;
		std::vector<std::string> paints;
		bool active; // Active after each paint
	};
	const MAP_IMG_STATE ctrlOn{true, true, 1, false, false};
	const MAP_IMG_STATE ctrlAlarm{true, true, 1, true, false};
	// An active control that is also offline runs through three looks, "A", "N+frame", "N", where
	// the others need at most two. Six paints cover both lengths a whole number of times, so a
	// cycle that fails to restart shows up.
	const CASE cases[] = {
	    {"active, flashing", ctrlOn, true, {"A", "N", "A", "N", "A", "N"}, true},
	    {"active, steady", ctrlOn, false, {"A", "A", "A", "A", "A", "A"}, true},
	    {"unknown state counts as active", {true, true, -1, false, false}, true, {"A", "N", "A", "N", "A", "N"}, true},
	    {"active with alarm", ctrlAlarm, true, {"A+alarm", "N", "A+alarm", "N", "A+alarm", "N"}, true},
	    {"active with alarm, steady", ctrlAlarm, false, {"A+alarm", "A", "A+alarm", "A", "A+alarm", "A"}, true},
	    {"inactive control", {true, true, 0, true, false}, true, {"N", "N", "N", "N", "N", "N"}, false},
	    {"device image online", {true, false, -1, false, false}, true, {"N", "N", "N", "N", "N", "N"}, false},
	    {"device offline",
	     {true, false, -1, false, true},
	     true,
	     {"N+frame", "N", "N+frame", "N", "N+frame", "N"},
	     true},
	    {"inactive control, offline",
	     {true, true, 0, true, true},
	     true,
	     {"N+frame", "N", "N+frame", "N", "N+frame", "N"},
	     true},
	    {"active, offline", {true, true, 1, false, true}, true, {"A", "N+frame", "N", "A", "N+frame", "N"}, true},
	    {"active with alarm, offline",
	     {true, true, 1, true, true},
	     true,
	     {"A+alarm", "N+frame", "N", "A+alarm", "N+frame", "N"},
	     true},
	    {"not found", {false, true, 1, true, true}, true, {"N", "N", "N", "N", "N", "N"}, false},
	};
	for(const CASE& c : cases) {
		// One image is kept for all paints of a case, as the cycle lives in it; a fresh one per
		// case starts with no flash state.
		MAP_DEV_IMG img;
		std::vector<std::string> shown;
		for(size_t i = 0; i < c.paints.size(); i++) {
			shown.push_back(Show(StepImage(img, c.state, c.flash)));
			EXPECT_EQ(img.Active, c.active) << c.situation << ", paint " << i + 1;
		}
		EXPECT_EQ(shown, c.paints) << c.situation;
	}
}

TEST(MapFlash, ADeviceComingBackOnlineStopsTheFrameMidCycle)
{
	MAP_DEV_IMG img;
	MAP_IMG_STATE s{true, false, -1, false, true};
	EXPECT_EQ(Show(StepImage(img, s, true)), "N+frame");
	// Going online between two paints must drop the frame and the stored flash bits at once, not
	// when the cycle ends.
	s.offline = false;
	EXPECT_EQ(Show(StepImage(img, s, true)), "N");
	EXPECT_EQ(img.Flash, 0);
	EXPECT_FALSE(img.Active);
	s.found = false;
	img.Flash = kFlashActiveShown | kFlashFrameShown;
	StepImage(img, s, true);
	EXPECT_EQ(img.Flash, 0) << "a reference to a removed device resets its state";
}

TEST(MapFlash, StateIsReadFromTheDeviceList)
{
	DEVICE* device = DeviceList.Add();
	device->Ctrls.resize(1);
	device->Ctrls[0].ID = 4;
	device->Ctrls[0].State = 0;
	device->Ctrls[0].Cfg.ReportAlarm = false;
	device->Offline = true;
	MAP_DEV_IMG ctrlImg, deviceImg, missing;
	// The look-up goes by the ids in the first and third places; control id 0 refers to the device
	// itself, which is why isCtrl is false for deviceImg.
	ctrlImg.DevCtrlId = {device->ID, -1, 4, -1};
	deviceImg.DevCtrlId = {device->ID, -1, 0, -1};
	missing.DevCtrlId = {device->ID + 100, -1, 0, -1};
	MAP_IMG_STATE s = ReadImageState(ctrlImg);
	EXPECT_TRUE(s.found);
	EXPECT_TRUE(s.isCtrl);
	EXPECT_EQ(s.state, 0);
	EXPECT_FALSE(s.reportAlarm);
	EXPECT_TRUE(s.offline);
	s = ReadImageState(deviceImg);
	EXPECT_TRUE(s.found);
	EXPECT_FALSE(s.isCtrl);
	EXPECT_TRUE(s.offline);
	EXPECT_FALSE(ReadImageState(missing).found);
	// The same reference is read again after the removal, so the device must be looked up on each
	// read. This also leaves the shared list without the test's device.
	DeviceList.Remove(device);
	EXPECT_FALSE(ReadImageState(ctrlImg).found);
}

} // namespace
