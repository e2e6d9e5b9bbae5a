#include "maps/map_geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// a * b / c truncated toward zero, kept within 32 bits; 0 when c is 0.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
	if(c == 0)
		return 0;
	std::int64_t v = a * b / c;
	return static_cast<int>(
	    std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

MAP_SIZE FitSize(MAP_SIZE picture, MAP_SIZE view, bool keepRatio)
{
	if(!keepRatio || picture.Empty())
		return view;
	MAP_SIZE f{view.cx, MulDiv(view.cx, picture.cy, picture.cx)};
	if(f.cy > view.cy)
		f = {MulDiv(view.cy, picture.cx, picture.cy), view.cy};
	return f;
}

MAP_SIZE ReferenceSize(const MAP_LAYOUT_CFG& cfg, MAP_SIZE picture, MAP_SIZE view)
{
	if(!cfg.Layout.empty() && cfg.Resize)
		return picture.Empty() ? MAP_SIZE{} : picture;
	return view;
}

bool ImageCorner(const MAP_DEV_IMG& img, MAP_SIZE image, MAP_SIZE ref, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg,
                 MAP_POINT& corner)
{
	if(!img.Placed())
		return false;
	const std::int64_t roomX = std::int64_t(ref.cx) - image.cx;
	const std::int64_t roomY = std::int64_t(ref.cy) - image.cy;
	if(roomX <= 0 || roomY <= 0)
		return false;
	std::int64_t x = std::min<std::int64_t>(*img.X, roomX);
	std::int64_t y = std::min<std::int64_t>(*img.Y, roomY);
	if(cfg.Resize) {
		MAP_SIZE f = FitSize(ref, view, cfg.KeepRatio);
		corner = {MulDiv(f.cx, x, ref.cx), MulDiv(f.cy, y, ref.cy)};
	}
	else
		corner = {static_cast<int>(x), static_cast<int>(y)};
	return true;
}

MAP_POINT ViewToPicture(MAP_POINT at, MAP_SIZE picture, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg)
{
	if(!cfg.Resize || picture.Empty())
		return at;
	MAP_SIZE f = FitSize(picture, view, cfg.KeepRatio);
	if(f.Empty())
		return at;
	return {MulDiv(picture.cx, at.x, f.cx), MulDiv(picture.cy, at.y, f.cy)};
}

bool HitsImage(const MAP_DEV_IMG& img, MAP_SIZE image, MAP_SIZE ref, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg,
               MAP_POINT at)
{
	MAP_POINT corner;
	if(!ImageCorner(img, image, ref, view, cfg, corner))
		return false;
	const std::int64_t dx = std::int64_t(at.x) - corner.x;
	const std::int64_t dy = std::int64_t(at.y) - corner.y;
	return dx >= 0 && dy >= 0 && dx < image.cx && dy < image.cy;
}

MAP_POINT DropPosition(MAP_POINT corner, MAP_SIZE image, MAP_SIZE ref, MAP_SIZE view, const MAP_LAYOUT_CFG& cfg)
{
	const MAP_SIZE plan = cfg.Resize ? FitSize(ref, view, cfg.KeepRatio) : ref;
	auto inside = [](int at, int size, std::int64_t room) {
		return static_cast<int>(std::clamp<std::int64_t>(at, 0, std::max<std::int64_t>(room - size, 0)));
	};
	MAP_POINT p{inside(corner.x, image.cx, plan.cx), inside(corner.y, image.cy, plan.cy)};
	p = ViewToPicture(p, ref, view, cfg);
	// Scaling back may round past the room ImageCorner leaves.
	return {inside(p.x, image.cx, ref.cx), inside(p.y, image.cy, ref.cy)};
}
