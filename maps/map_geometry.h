#pragma once

// Where a layout's background and images go in a view of a given size, and which picture
// pixel a point of the view stands for. Products are taken in 64 bits before each
// division, so no size overflows, and an empty size never divides.

#include "maps/map_layouts.h"

struct MAP_SIZE {
	int cx = 0;
	int cy = 0;
	bool Empty() const { return cx <= 0 || cy <= 0; }
	bool operator==(const MAP_SIZE&) const = default;
};

struct MAP_POINT {
	int x = 0;
	int y = 0;
	bool operator==(const MAP_POINT&) const = default;
};

// The size a picture of size `picture` takes in `view`: the whole view, or with
// `keepRatio` the largest size of the picture's shape that fits. An empty picture keeps
// the view's size.
MAP_SIZE FitSize(MAP_SIZE picture, MAP_SIZE view, bool keepRatio);

// The reference size that image positions are relative to: the background picture's size
// when it is fitted to the view, else the view's.
MAP_SIZE ReferenceSize(const MAP_LAYOUT_CFG& cfg, MAP_SIZE picture, MAP_SIZE view);

// The top-left corner of an image of size `image` in the view: its position clamped so
// that it stays inside the reference size, then scaled when the background is fitted.
// False when it is not drawn: not placed yet, or not smaller than the reference size.
bool ImageCorner(const MAP_DEV_IMG& img, MAP_SIZE image, MAP_SIZE ref, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg,
                 MAP_POINT& corner);

// The background picture pixel under a view point.
MAP_POINT ViewToPicture(MAP_POINT at, MAP_SIZE picture, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg);

// True when the view point `at` falls on the image of size `image` as ImageCorner draws
// it: from its corner's row and column up to, not including, the corner plus the size.
// An image that is not drawn is never hit.
bool HitsImage(const MAP_DEV_IMG& img, MAP_SIZE image, MAP_SIZE ref, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg,
               MAP_POINT at);

// The position to store for an image of size `image` dropped with its top-left corner at
// the view point `corner`: the corner moved as little as keeps the whole image inside the
// plan (the fitted reference size when the background is fitted, else the reference size),
// then taken to the reference size's pixels.
MAP_POINT DropPosition(MAP_POINT corner, MAP_SIZE image, MAP_SIZE ref, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg);
