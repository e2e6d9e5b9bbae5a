#include "maps/map_geometry.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

MAP_DEV_IMG At(std::optional<int> x, std::optional<int> y)
{
	MAP_DEV_IMG img;
	img.X = x;
	img.Y = y;
	return img;
}

MAP_LAYOUT_CFG Cfg(const char* file, bool resize, bool keepRatio)
{
	return {"", file, resize, keepRatio, true};
}

TEST(MapGeometry, FitKeepsTheRatioWithinTheView)
{
	struct CASE {
		MAP_SIZE picture, view;
		bool keepRatio;
		MAP_SIZE fitted;
	};
	const CASE cases[] = {
	    {{400, 200}, {300, 300}, true, {300, 150}},
	    {{400, 200}, {300, 300}, false, {300, 300}},
	    {{200, 400}, {300, 300}, true, {150, 300}},
	    {{3, 7}, {10, 10}, true, {4, 10}},      // truncated
	    {{0, 0}, {300, 300}, true, {300, 300}}, // no picture: nothing to divide by
	    {{0, 50}, {300, 300}, true, {300, 300}},
	    {{INT_MAX, INT_MAX - 1}, {INT_MAX, INT_MAX}, true, {INT_MAX, INT_MAX - 1}}, // no overflow
	};
	for(const CASE& c : cases)
		EXPECT_EQ(FitSize(c.picture, c.view, c.keepRatio), c.fitted)
		    << c.picture.cx << "x" << c.picture.cy << " in " << c.view.cx << "x" << c.view.cy;
}

TEST(MapGeometry, ImageCornersClampScaleAndSkip)
{
	struct CASE {
		const char* what;
		MAP_LAYOUT_CFG cfg;
		MAP_SIZE picture; // the background picture
		MAP_SIZE view;
		MAP_DEV_IMG img;
		MAP_SIZE image;
		bool drawn;
		MAP_POINT corner;
	};
	const MAP_SIZE bg{400, 200}, view{300, 300}, icon{16, 16};
	const CASE cases[] = {
	    {"fitted keeping the ratio", Cfg("bg.png", true, true), bg, view, At(200, 100), icon, true, {150, 75}},
	    {"fitted to the view", Cfg("bg.png", true, false), bg, view, At(200, 100), icon, true, {150, 150}},
	    {"clamped before scaling", Cfg("bg.png", true, false), bg, {400, 200}, At(390, 10), icon, true, {384, 10}},
	    {"not fitted: view pixels", Cfg("bg.png", false, false), bg, view, At(200, 100), icon, true, {200, 100}},
	    {"no background: view pixels", Cfg("", true, true), {}, view, At(200, 100), icon, true, {200, 100}},
	    {"no background: clamped to the view", Cfg("", true, false), {}, view, At(900, 900), icon, true, {284, 284}},
	    {"named background that did not load", Cfg("gone.png", true, true), {}, view, At(10, 10), icon, false, {}},
	    {"image as wide as the background", Cfg("bg.png", true, false), bg, view, At(0, 0), {400, 16}, false, {}},
	    {"empty picture still placed", Cfg("bg.png", true, false), bg, {400, 200}, At(50, 60), {0, 0}, true, {50, 60}},
	    {"not placed: x empty", Cfg("bg.png", true, false), bg, view, At(std::nullopt, 5), icon, false, {}},
	    {"not placed: y empty", Cfg("", false, false), bg, view, At(5, std::nullopt), icon, false, {}},
	    {"far off position", Cfg("bg.png", true, true), bg, view, At(INT_MAX, INT_MAX), icon, true, {288, 138}},
	};
	for(const CASE& c : cases) {
		MAP_POINT corner{-1, -1};
		const MAP_SIZE ref = ReferenceSize(c.cfg, c.picture, c.view);
		EXPECT_EQ(ImageCorner(c.img, c.image, ref, c.view, c.cfg, corner), c.drawn) << c.what;
		if(c.drawn) {
			EXPECT_EQ(corner, c.corner) << c.what;
		}
	}
}

TEST(MapGeometry, ViewPointsMapBackToPicturePixels)
{
	struct CASE {
		MAP_LAYOUT_CFG cfg;
		MAP_SIZE picture, view;
		MAP_POINT at, expected;
	};
	const CASE cases[] = {
	    {Cfg("bg.png", true, true), {400, 200}, {300, 300}, {150, 75}, {200, 100}},
	    {Cfg("bg.png", true, false), {400, 200}, {300, 300}, {150, 150}, {200, 100}},
	    {Cfg("bg.png", false, true), {400, 200}, {300, 300}, {150, 75}, {150, 75}},
	    {Cfg("", true, true), {}, {300, 300}, {17, 23}, {17, 23}},                   // no picture: unchanged
	    {Cfg("bg.png", true, true), {400, 200}, {0, 0}, {5, 5}, {5, 5}},             // a view with no size
	    {Cfg("bg.png", true, true), {400, 200}, {300, 300}, {350, 400}, {466, 533}}, // beyond the picture
	};
	for(const CASE& c : cases)
		EXPECT_EQ(ViewToPicture(c.at, c.picture, c.view, c.cfg), c.expected) << c.at.x << "," << c.at.y;
}

TEST(MapGeometry, HitBoxIsCentredOnTheStoredPosition)
{
	const MAP_DEV_IMG img = At(100, 50);
	const MAP_SIZE icon{16, 15};
	struct CASE {
		MAP_POINT at;
		bool hit;
	};
	const CASE cases[] = {
	    {{100, 50}, true},  {{108, 57}, true},  {{92, 43}, true},
	    {{109, 50}, false}, {{100, 58}, false}, {{91, 50}, false},
	};
	for(const CASE& c : cases)
		EXPECT_EQ(HitsImage(img, icon, c.at), c.hit) << c.at.x << "," << c.at.y;
	EXPECT_FALSE(HitsImage(At(std::nullopt, 50), icon, {0, 50})) << "an image not placed is never hit";
	EXPECT_TRUE(HitsImage(At(INT_MIN, 0), {0, 0}, {INT_MIN, 0}));
	EXPECT_FALSE(HitsImage(At(INT_MIN, 0), icon, {INT_MAX, 0})) << "distances do not overflow";
}

} // namespace
