/*
 * Checks the arithmetic that places images on a map and takes mouse points back to stored
 * positions. Positions are stored in pixels of a reference size, the background picture or the
 * view when there is none, and ImageCorner clamps and scales them to view pixels. ViewToPicture
 * and DropPosition go the other way, and HitsImage tests a point against the drawn rectangle. The
 * tests are tables of cases, and the drop test feeds its results back through ImageCorner and
 * HitsImage to show that both directions agree.
 */
#include "maps/map_geometry.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// An image with nothing but a position; std::nullopt in either coordinate means it is not placed.
MAP_DEV_IMG At(std::optional<int> x, std::optional<int> y)
{
	MAP_DEV_IMG img;
	img.X = x;
	img.Y = y;
	return img;
}

// The name stays empty and flashing is on, as neither matters to the geometry. An empty file means
// a map without a background.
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
	// The tighter side decides the scale: 400 x 200 in 300 x 300 is limited by its width, so the
	// height becomes 200 * 300 / 400 = 150. For 3 x 7 in 10 x 10 the height limits, and 3 * 10 / 7
	// = 4.28 gives 4. The INT_MAX case has products far beyond 32 bits, so they need a wider type.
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
	// Clamping happens in reference pixels and scaling follows. The far off position becomes (400
	// - 16, 200 - 16) = (384, 184), and the fitted scale of 300 / 400 turns that into (288, 138).
	// An image as wide as the background leaves no room and is not drawn. A background that is
	// named but has no size also draws nothing, unlike an empty name, where the view takes its
	// place.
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
		// The start value is no expected corner, so a call that returns true without setting the
		// corner fails the comparison below.
		MAP_POINT corner{-1, -1};
		// ImageCorner has to be given the size the position was stored in, so the choice between
		// picture and view is made first.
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
	// The inverse of the drawing scale, without clamping: in a picture drawn 300 x 150, the point
	// (350, 400) gives 350 * 400 / 300 = 466 and 400 * 200 / 150 = 533, both outside 400 x 200. A
	// caller that needs a position inside the picture must limit it itself.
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

// The whole drawn picture takes a click, and nothing beside it: a view point on each row
// and column of the picture's edge hits, one pixel beyond misses, also where the picture
// is drawn moved in from the plan's edge or scaled with a fitted background.
TEST(MapGeometry, HitsTheDrawnPicture)
{
	const MAP_LAYOUT_CFG plain = Cfg("", false, false);
	const MAP_LAYOUT_CFG fitted = Cfg("plan.png", true, true);
	struct CASE {
		const char* what;
		MAP_DEV_IMG img;
		MAP_SIZE image, ref, view;
		MAP_LAYOUT_CFG cfg;
		MAP_POINT at;
		bool hit;
	};
	const MAP_SIZE bulb{12, 12}, big{120, 80}, view{400, 300};
	// The hit area is half open: a bulb 12 wide at x = 100 covers 100 to 111, and 112 misses. In
	// the fitted cases the corner (400, 300) is drawn at (200, 150) while the bulb stays 12 x 12,
	// so its last pixel is (211, 161). In the last case the distance from INT_MIN to INT_MAX does
	// not fit in an int.
	const CASE cases[] = {
	    {"bulb centre", At(100, 50), bulb, view, view, plain, {106, 56}, true},
	    {"bulb top-left pixel", At(100, 50), bulb, view, view, plain, {100, 50}, true},
	    {"bulb bottom-right pixel", At(100, 50), bulb, view, view, plain, {111, 61}, true},
	    {"bulb left of", At(100, 50), bulb, view, view, plain, {99, 56}, false},
	    {"bulb right of", At(100, 50), bulb, view, view, plain, {112, 56}, false},
	    {"bulb above", At(100, 50), bulb, view, view, plain, {106, 49}, false},
	    {"bulb below", At(100, 50), bulb, view, view, plain, {106, 62}, false},
	    {"bulb up-left of its position", At(100, 50), bulb, view, view, plain, {95, 45}, false},
	    {"big centre", At(10, 20), big, view, view, plain, {70, 60}, true},
	    {"big bottom-right pixel", At(10, 20), big, view, view, plain, {129, 99}, true},
	    {"big right of", At(10, 20), big, view, view, plain, {130, 60}, false},
	    {"big below", At(10, 20), big, view, view, plain, {70, 100}, false},
	    // Stored beyond the plan: drawn moved in to (388, 288).
	    {"at the plan's corner, drawn part", At(395, 295), bulb, view, view, plain, {399, 299}, true},
	    {"at the plan's corner, drawn start", At(395, 295), bulb, view, view, plain, {388, 288}, true},
	    {"at the plan's corner, before it", At(395, 295), bulb, view, view, plain, {387, 290}, false},
	    {"at the plan's left edge", At(0, 0), bulb, view, view, plain, {0, 0}, true},
	    // An 800 x 600 background fitted to 400 x 300: positions halve, sizes do not.
	    {"fitted centre", At(400, 300), bulb, {800, 600}, view, fitted, {206, 156}, true},
	    {"fitted bottom-right pixel", At(400, 300), bulb, {800, 600}, view, fitted, {211, 161}, true},
	    {"fitted right of", At(400, 300), bulb, {800, 600}, view, fitted, {212, 156}, false},
	    {"fitted at the stored pixel", At(400, 300), bulb, {800, 600}, view, fitted, {400, 300}, false},
	    {"not placed", At(std::nullopt, 50), bulb, view, view, plain, {0, 50}, false},
	    {"as large as the plan: not drawn", At(0, 0), view, view, view, plain, {10, 10}, false},
	    {"far points do not overflow", At(INT_MIN, 0), bulb, view, view, plain, {INT_MAX, 0}, false},
	};
	for(const CASE& c : cases)
		EXPECT_EQ(HitsImage(c.img, c.image, c.ref, c.view, c.cfg, c.at), c.hit) << c.what;
}

// A dropped picture keeps its corner where the pointer left it while all of it fits in the
// plan, and is moved in just enough where it does not.
TEST(MapGeometry, DropsKeepThePictureInsideThePlan)
{
	const MAP_LAYOUT_CFG plain = Cfg("", false, false);
	const MAP_LAYOUT_CFG fitted = Cfg("plan.png", true, true);
	const MAP_LAYOUT_CFG stretched = Cfg("plan.png", true, false);
	// The corner is where the drop happened, in view pixels; stored is the position to keep, in
	// reference pixels.
	struct CASE {
		const char* what;
		MAP_POINT corner;
		MAP_SIZE image, ref, view;
		MAP_LAYOUT_CFG cfg;
		MAP_POINT stored;
	};
	const MAP_SIZE bulb{12, 12}, view{400, 300};
	// Limits hold in both units. Over the fitted corner, (399, 299) moves in to (388, 288) in the
	// view and doubles to (776, 576). In the stretched case x goes the same way, but row 288 of
	// 300 would give 96 of 100, where a 12 pixel high image no longer fits, so 100 - 12 = 88 is
	// stored. An image wider than the plan gets 0 on that axis.
	const CASE cases[] = {
	    {"inside", {100, 50}, bulb, view, view, plain, {100, 50}},
	    {"touching the far corner", {388, 288}, bulb, view, view, plain, {388, 288}},
	    {"over the right edge", {395, 100}, bulb, view, view, plain, {388, 100}},
	    {"over the bottom edge", {100, 299}, bulb, view, view, plain, {100, 288}},
	    {"left of and above the plan", {-5, -30}, bulb, view, view, plain, {0, 0}},
	    {"larger than the plan", {50, 50}, {500, 20}, view, view, plain, {0, 50}},
	    {"fitted inside", {100, 50}, bulb, {800, 600}, view, fitted, {200, 100}},
	    {"fitted over the corner", {399, 299}, bulb, {800, 600}, view, fitted, {776, 576}},
	    // 400 x 200 fitted to 400 x 300 fills only the top 200 rows.
	    {"below the fitted picture", {10, 250}, bulb, {400, 200}, view, fitted, {10, 188}},
	    {"stretched", {200, 150}, bulb, {800, 100}, view, stretched, {400, 50}},
	    {"stretched over the corner", {399, 299}, bulb, {800, 100}, view, stretched, {776, 88}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		const MAP_POINT stored = DropPosition(c.corner, c.image, c.ref, c.view, c.cfg);
		EXPECT_EQ(stored, c.stored);
		// Drawn wholly inside the plan, where it can be picked up again.
		MAP_DEV_IMG img = At(stored.x, stored.y);
		MAP_POINT drawn;
		// An image larger than the plan still gets a stored position but is never drawn, so it has
		// no corner to check.
		if(!ImageCorner(img, c.image, c.ref, c.view, c.cfg, drawn))
			continue;
		// The area the background really covers, which can be smaller than the view: 400 x 200
		// kept in ratio leaves the lower 100 rows of a 400 x 300 view free.
		const MAP_SIZE plan = c.cfg.Resize ? FitSize(c.ref, c.view, c.cfg.KeepRatio) : c.ref;
		EXPECT_GE(drawn.x, 0);
		EXPECT_GE(drawn.y, 0);
		EXPECT_LE(drawn.x + c.image.cx, plan.cx);
		EXPECT_LE(drawn.y + c.image.cy, plan.cy);
		EXPECT_TRUE(HitsImage(img, c.image, c.ref, c.view, c.cfg, drawn));
	}
}

} // namespace
