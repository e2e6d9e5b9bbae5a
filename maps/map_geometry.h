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

// True when the picture point falls in the box of an image of size `image` centred on its
// stored position.
bool HitsImage(const MAP_DEV_IMG& img, MAP_SIZE image, MAP_POINT at);
