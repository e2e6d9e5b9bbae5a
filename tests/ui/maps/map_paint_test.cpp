/*
 * Paints layouts into off-screen images and checks single pixels, since the fixture's plain
 * colours tell which picture was drawn: green background, red normal picture, blue active one,
 * white for an empty view. The tests cover where images land, unreadable files, the cache of
 * scaled pictures and the flash cycle. That cycle advances by one step per paint and keeps its
 * state in the layout, so the number and order of paints matter. The device behind an image is
 * looked up in the global list the fixture fills.
 */
#include <gtest/gtest.h>

#include "tests/support/fifo_watch.h"
#include "tests/support/recording_shell.h"
#include "tests/ui/maps/map_fixture.h"

namespace {

// Where the 16 x 16 image lands, and the colour found there and just outside it.
struct PLACED {
	const char* what;
	bool background, resize, keepRatio;
	QSize view;
	std::optional<int> x, y;
	bool drawn;
	QPoint corner;
};

TEST(MapPaint, BackgroundAndImagesLandWhereTheLayoutSays)
{
	MAP_FIXTURE f;
	// With the ratio kept, (200, 100) is scaled by 0.75 to (150, 75); without it the height is
	// scaled by 1.5, giving (150, 150). An x of 390 would leave only 10 of the 16 columns on the
	// 400-wide picture, so it is moved to 384. Without a background the resize flags have no
	// effect, and one absent coordinate is enough to keep the image from being drawn.
	const PLACED cases[] = {
	    {"fitted keeping the ratio", true, true, true, {300, 300}, 200, 100, true, {150, 75}},
	    {"fitted to the view", true, true, false, {300, 300}, 200, 100, true, {150, 150}},
	    {"clamped to the picture's edge", true, true, false, {400, 200}, 390, 10, true, {384, 10}},
	    {"background at its own size", true, false, false, {300, 300}, 200, 100, true, {200, 100}},
	    {"no background: view pixels", false, true, true, {300, 300}, 200, 100, true, {200, 100}},
	    {"not placed yet", true, true, true, {300, 300}, std::nullopt, 100, false, {}},
	};
	for(const PLACED& c : cases) {
		MAP_LAYOUT layout = f.Layout(c.background, c.resize, c.keepRatio);
		layout.DevImgs.push_back(f.Image(c.x, c.y));
		const QImage out = Paint(layout, c.view);
		if(c.drawn) {
			// Both corners on the diagonal must be red and the pixels one step beyond them not,
			// which pins the position and the unscaled 16-pixel size together.
			EXPECT_EQ(Pixel(out, c.corner.x(), c.corner.y()), kRed) << c.what;
			EXPECT_EQ(Pixel(out, c.corner.x() + 15, c.corner.y() + 15), kRed) << c.what;
			EXPECT_NE(Pixel(out, c.corner.x() - 1, c.corner.y() - 1), kRed) << c.what;
			EXPECT_NE(Pixel(out, c.corner.x() + 16, c.corner.y() + 16), kRed) << c.what;
		}
		else {
			// A step of 4 cannot miss a 16-pixel picture, wherever it might have been drawn.
			for(int y = 0; y < out.height(); y += 4)
				for(int x = 0; x < out.width(); x += 4)
					ASSERT_NE(Pixel(out, x, y), kRed) << c.what << " at " << x << "," << y;
		}
	}
	// The background's own extent: fitted keeping the ratio into (0, 0)-(300, 150).
	MAP_LAYOUT layout = f.Layout(true, true, true);
	const QImage out = Paint(layout, {300, 300});
	EXPECT_EQ(Pixel(out, 299, 149), kGreen);
	// Paint fills its image with black first, so white below the picture shows that the map paints
	// the uncovered part of the view itself.
	EXPECT_EQ(Pixel(out, 150, 151), kWhite);
}

TEST(MapPaint, ABackgroundThatDoesNotDecodeIsReportedAndLeavesTheViewWhite)
{
	MAP_FIXTURE f;
	RECORDING_SHELL shell;
	const std::string broken = f.dir.File("broken.png");
	// The file starts with the PNG signature, so it passes for a PNG and fails only when its
	// contents are read.
	WriteWholeFile(broken, "\x89PNG\r\n\x1a\n not a picture at all");
	MAP_LAYOUT layout = f.Layout(true, true, true);
	layout.Cfg.Layout = broken;
	layout.DevImgs.push_back(f.Image(10, 10));
	const QImage first = Paint(layout, {200, 200});
	Paint(layout, {200, 200});
	EXPECT_EQ(Pixel(first, 100, 100), kWhite);
	// The image at (10, 10) would cover this pixel, so white here means it was left out along with
	// the background.
	EXPECT_EQ(Pixel(first, 12, 12), kWhite) << "no reference size: nothing is placed";
	ASSERT_EQ(shell.Lines.size(), 1u) << "reported once, not at every paint";
	EXPECT_EQ(shell.Lines[0].Type, "Failure");
	EXPECT_TRUE(shell.Mentions(broken));

	// A missing file is no fault worth a line: the view simply has no background.
	layout.Cfg.Layout = f.dir.File("missing.png");
	Paint(layout, {200, 200});
	EXPECT_EQ(shell.Lines.size(), 1u);
}

// A picture file that is a FIFO would hold the painting (and with it the start) until
// something wrote to it: it is reported and drawn as nothing, at once.
TEST(MapPaint, APictureThatIsNoRegularFileIsNotWaitedOn)
{
	MAP_FIXTURE f;
	FIFO_WATCH fifo(f.dir.File("plan.fifo"));
	ASSERT_TRUE(fifo.Made());
	const std::string path = f.dir.File("plan.fifo");
	struct CASE {
		const char* name;
		bool background; // else the custom image's normal picture
	};
	for(const CASE& c : {CASE{"background", true}, CASE{"custom image", false}}) {
		SCOPED_TRACE(c.name);
		// Both cases use the same path and a failure is reported once, so the pictures are cleared
		// for the second case to be read and reported afresh.
		MAP_PICTURES::Clear();
		RECORDING_SHELL shell;
		// Without resizing, positions need no scale from the background's size, so the custom
		// image is placed even when the background cannot be read.
		MAP_LAYOUT layout = f.Layout(true, false, false);
		MAP_DEV_IMG img = f.Image(10, 10);
		(c.background ? layout.Cfg.Layout : img.CustImg) = path;
		layout.DevImgs.push_back(img);
		QImage out;
		EXPECT_TRUE(fifo.EndsByItself([&] { out = Paint(layout, {200, 200}); }));
		EXPECT_EQ(Pixel(out, 150, 150), c.background ? kWhite : kGreen);
		EXPECT_EQ(Pixel(out, 12, 12), c.background ? kRed : kGreen) << "the image still has its place";
		ASSERT_EQ(shell.Lines.size(), 1u);
		EXPECT_EQ(shell.Lines[0].Type, "Failure");
		EXPECT_TRUE(shell.Mentions(path));
	}
}

TEST(MapPaint, ScaledBackgroundIsKeptAndAChangedFileIsReadAgain)
{
	MAP_FIXTURE f;
	const QImage& a = MAP_PICTURES::Scaled(f.background, {300, 150});
	// A QImage's cache key identifies its pixel data, so an equal key later means the kept image
	// was returned, not a new one scaled to the same size. Being a plain number, it does not
	// depend on the reference staying valid.
	const qint64 key = a.cacheKey();
	EXPECT_EQ(MAP_PICTURES::Scaled(f.background, {300, 150}).cacheKey(), key);
	EXPECT_EQ(MAP_PICTURES::Scaled(f.background, {200, 100}).size(), QSize(200, 100));
	EXPECT_EQ(MAP_PICTURES::Scaled(f.background, {300, 150}).cacheKey(), key) << "two views, two sizes, both kept";

	// This overwrites the file behind f.background with a blue picture. Reload then has to discard
	// the kept scaled copies as well, or the last check would still see green.
	f.Picture("plan.png", QSize(400, 200), kBlue);
	MAP_PICTURES::Reload(f.background);
	EXPECT_EQ(MAP_PICTURES::Scaled(f.background, {300, 150}).pixelColor(10, 10), kBlue);
}

// The colour at the middle of the image, and whether the frame and the alarm outlines show.
struct SEEN {
	QColor middle;
	bool frame;
	bool alarmUpperRight, alarmUpperLeft;
};

SEEN Look(MAP_LAYOUT& layout)
{
	// The image at (100, 100) in a 300 x 300 view without background: view pixels.
	const QImage out = Paint(layout, {300, 300});
	SEEN s;
	s.middle = Pixel(out, 108, 108);
	// The picture covers 100 to 115. The frame around it is checked at two opposite corners, dark
	// red outside and yellow inside, so a partly drawn frame does not count.
	s.frame = Pixel(out, 97, 97) == QColor(128, 0, 0) && Pixel(out, 98, 98) == QColor(255, 255, 0) &&
	          Pixel(out, 116, 116) == QColor(255, 255, 0) && Pixel(out, 118, 118) == QColor(128, 0, 0);
	// The outer ellipse's rectangle is (92, 92)-(124, 124); look along its diagonals.
	auto navyNear = [&](int cx, int cy) {
		for(int dy = -2; dy <= 2; dy++)
			for(int dx = -2; dx <= 2; dx++)
				if(Pixel(out, cx + dx, cy + dy) == QColor(0, 0, 128))
					return true;
		return false;
	};
	s.alarmUpperRight = navyNear(119, 97);
	s.alarmUpperLeft = navyNear(97, 97);
	return s;
}

TEST(MapPaint, FlashCycleInPixels)
{
	MAP_FIXTURE f;
	struct CASE {
		const char* situation;
		bool ctrl;
		int state;
		bool alarm;
		bool offline;
		bool flash;
		// Per paint: 'A' active picture, 'N' normal picture; 'F' with frame; 'R'/'L' with
		// outlines on the upper-right / upper-left quarter.
		std::vector<std::string> paints;
	};
	// Being offline adds a framed step, so an active control goes through three paints, A, NF, N,
	// instead of two. The alarm outline changes sides at each active paint, and an inactive
	// control shows none even with its alarm switched on.
	const CASE cases[] = {
	    {"active, flashing", true, 1, false, false, true, {"A", "N", "A", "N"}},
	    {"active, steady", true, 1, false, false, false, {"A", "A", "A", "A"}},
	    {"active with alarm", true, 1, true, false, true, {"AR", "N", "AL", "N", "AR"}},
	    {"device offline", false, 0, false, true, true, {"NF", "N", "NF", "N"}},
	    {"active, offline", true, 1, false, true, true, {"A", "NF", "N", "A", "NF", "N"}},
	    {"active with alarm, offline", true, 1, true, true, true, {"AR", "NF", "N", "AL", "NF", "N"}},
	    {"inactive control", true, 0, true, false, true, {"N", "N", "N"}},
	};
	for(const CASE& c : cases) {
		f.device->Ctrls[0].State = c.state;
		f.device->Ctrls[0].Cfg.ReportAlarm = c.alarm;
		f.device->Offline = c.offline;
		// A fresh layout for each case starts the cycle from the beginning, while all paints of
		// one case share it so that the steps follow on.
		MAP_LAYOUT layout = f.Layout(false, true, false);
		layout.Cfg.FlashActiveCtrl = c.flash;
		layout.DevImgs.push_back(f.Image(100, 100, c.ctrl));
		for(size_t i = 0; i < c.paints.size(); i++) {
			const SEEN s = Look(layout);
			const std::string& want = c.paints[i];
			const std::string at = std::string(c.situation) + ", paint " + std::to_string(i + 1);
			EXPECT_EQ(s.middle, want[0] == 'A' ? kBlue : kRed) << at;
			// A letter absent from the expected string is checked too: the frame or outline must
			// then be missing.
			EXPECT_EQ(s.frame, want.find('F') != std::string::npos) << at;
			EXPECT_EQ(s.alarmUpperRight, want.find('R') != std::string::npos) << at;
			EXPECT_EQ(s.alarmUpperLeft, want.find('L') != std::string::npos) << at;
		}
		// HasActive follows the device's state alone, so it is also true in the steady case, where
		// flashing is turned off.
		EXPECT_EQ(layout.HasActive, c.state != 0 || c.offline) << c.situation;
	}
	f.device->Offline = false;
}

TEST(MapPaint, ImagesOfRemovedDevicesShowTheirNormalPicture)
{
	MAP_FIXTURE f;
	MAP_LAYOUT layout = f.Layout(false, false, false);
	MAP_DEV_IMG img = f.Image(100, 100);
	img.DevCtrlId.DeviceId = f.device->ID + 50;
	// The flags are set as if the device had gone in the middle of a flash. Painting must clear
	// them, not just ignore them.
	img.Flash = kFlashActiveShown | kFlashFrameShown;
	layout.DevImgs.push_back(img);
	const SEEN s = Look(layout);
	EXPECT_EQ(s.middle, kRed);
	EXPECT_FALSE(s.frame);
	EXPECT_EQ(layout.DevImgs[0].Flash, 0);
	EXPECT_FALSE(layout.HasActive);
}

TEST(MapPaint, BuiltInTypesUseTheImageListAndUnknownTypesDrawNothing)
{
	MAP_FIXTURE f;
	MAP_DEV_IMG img;
	for(int type : {kMapImgDevice, kMapImgTemperature}) {
		img.ImageType = type;
		EXPECT_FALSE(MAP_PICTURES::Normal(img).isNull()) << type;
		EXPECT_FALSE(MAP_PICTURES::Active(img).isNull()) << type;
		// QImage compares contents, so the two pictures must differ in their pixels for a state
		// change to be visible.
		EXPECT_NE(MAP_PICTURES::Normal(img), MAP_PICTURES::Active(img)) << type;
	}
	for(int type : {12, -1}) {
		img.ImageType = type;
		EXPECT_TRUE(MAP_PICTURES::Normal(img).isNull()) << type;
	}
	img.ImageType = kMapImgCustom;
	img.CustImg = f.dir.File("missing.png");
	EXPECT_TRUE(MAP_PICTURES::Normal(img).isNull());
}

} // namespace
