/*
 * Draws a layout from back to front: white ground, background picture, then the placed images in
 * list order, so a later image covers an earlier one. Around each image the alarm arcs come first,
 * then the offline frame, then the picture on top. Painting also writes to the layout: it steps
 * each image's flash state, flips the alarm phase and records activity, so extra repaints make the
 * flashing run faster.
 */
#include "ui/maps/map_paint.h"

#include <QPainter>
#include <cmath>

#include "maps/map_flash.h"
#include "maps/map_geometry.h"
#include "ui/maps/map_pictures.h"

namespace {

const QColor kBackground(255, 255, 255);
const QColor kFrameOuter(128, 0, 0);
const QColor kFrameInner(255, 255, 0);
const QColor kAlarm(0, 0, 128);

MAP_SIZE SizeOf(const QImage& image)
{
	return {image.width(), image.height()};
}

// The direction of `to` seen from the centre of `r`, in degrees counter-clockwise on the
// screen from the positive x axis.
double Direction(const QRectF& r, QPointF to)
{
	// Screen y grows downwards, so the y difference is reversed: from centre (10, 10) the point
	// (10, 0) gives atan2(10, 0), which is 90 degrees, straight up.
	const QPointF c = r.center();
	return std::atan2(c.y() - to.y(), to.x() - c.x()) * 180 / M_PI;
}

// The arc of the ellipse inscribed in `r` running counter-clockwise from the direction of
// `from` to that of `to`.
void Arc(QPainter& painter, const QRectF& r, QPointF from, QPointF to)
{
	const double start = Direction(r, from);
	double span = Direction(r, to) - start;
	// Keeps the arc counter-clockwise when it crosses 180 degrees: from 170 to -170 the span is
	// -340, which becomes 20. Equal directions give the full ellipse.
	while(span <= 0)
		span += 360;
	// drawArc takes sixteenths of a degree, so 90 degrees becomes 1440.
	painter.drawArc(r, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
}

} // namespace

void PaintMapAlarm(QPainter& painter, int x, int y, int w, int h, int& phase)
{
	const int mx = (2 * x + w) >> 1;
	const int my = (2 * y + h) >> 1;
	struct ELLIPSE {
		int grow;  // the rectangle grown by this on every side
		int width; // pen width
		QPointF a1, b1, a2, b2;
	};
	const bool upperLeft = phase != 0;
	// For a 20 x 10 image at (100, 50), a grow of 4 gives the corners (96, 46) and (124, 64); -1
	// shrinks the rectangle by one on each side.
	auto rect = [&](int grow) { return QRectF(QPointF(x - grow, y - grow), QPointF(x + w + grow, y + h + grow)); };
	ELLIPSE ellipses[3];
	// The points only give directions and need not lie on the ellipse. This set runs from top to
	// left and from bottom to right, the upper left and lower right quarters; the other set covers
	// the remaining two.
	if(upperLeft) {
		ellipses[0] = {-1, 3, {mx + 1., y + 2.}, {x + 2., my + 1.}, {mx - 1., y + h - 2.}, {x + w - 2., my - 1.}};
		ellipses[1] = {4, 2, {mx + 2., y - 2.}, {x - 2., my + 2.}, {mx - 2., y + h + 2.}, {x + w + 2., my - 2.}};
		ellipses[2] = {8, 1, {mx + 3., y - 5.}, {x - 5., my + 3.}, {mx - 3., y + h + 5.}, {x + w + 5., my - 3.}};
	}
	else {
		ellipses[0] = {-1, 3, {x + w + 0., my + 1.}, {mx - 1., y + 0.}, {x + 0., my - 1.}, {mx + 1., y + h + 0.}};
		ellipses[1] = {4, 2, {x + w + 6., my + 2.}, {mx - 2., y - 6.}, {x - 6., my - 2.}, {mx + 2., y + h + 6.}};
		ellipses[2] = {8, 1, {x + w + 11., my + 3.}, {mx - 3., y - 11.}, {x - 11., my - 3.}, {mx + 3., y + h + 11.}};
	}
	painter.save();
	painter.setBrush(Qt::NoBrush);
	for(const ELLIPSE& e : ellipses) {
		painter.setPen(QPen(kAlarm, e.width));
		const QRectF r = rect(e.grow);
		Arc(painter, r, e.a1, e.b1);
		Arc(painter, r, e.a2, e.b2);
	}
	painter.restore();
	// Alternates between 0 and 1; another nonzero value also goes to 0.
	phase = upperLeft ? 0 : phase + 1;
}

void PaintMapLayout(QPainter& painter, QSize viewSize, MAP_LAYOUT& layout)
{
	const MAP_SIZE view{viewSize.width(), viewSize.height()};
	const MAP_LAYOUT_CFG& cfg = layout.Cfg;
	painter.fillRect(QRect(0, 0, view.cx, view.cy), kBackground);
	MAP_SIZE picture;
	if(!cfg.Layout.empty()) {
		const QImage& background = MAP_PICTURES::File(cfg.Layout);
		// The unscaled size is kept for ReferenceSize, also when a scaled copy is drawn.
		picture = SizeOf(background);
		if(!background.isNull()) {
			if(cfg.Resize) {
				const MAP_SIZE f = FitSize(picture, view, cfg.KeepRatio);
				if(!f.Empty())
					painter.drawImage(0, 0, MAP_PICTURES::Scaled(cfg.Layout, QSize(f.cx, f.cy)));
			}
			else
				painter.drawImage(0, 0, background);
		}
	}
	const MAP_SIZE ref = ReferenceSize(cfg, picture, view);
	for(MAP_DEV_IMG& img : layout.DevImgs) {
		const MAP_IMG_LOOK look = StepImage(img, ReadImageState(img), cfg.FlashActiveCtrl);
		// Only ever set here, never cleared.
		if(img.Active)
			layout.HasActive = true;
		const QImage& shown = look.activePicture ? MAP_PICTURES::Active(img) : MAP_PICTURES::Normal(img);
		const MAP_SIZE size = SizeOf(shown);
		// An image without a corner is not drawn. Its flash state has already moved on by then,
		// but its AlarmPhase stays.
		MAP_POINT at;
		if(!ImageCorner(img, size, ref, view, cfg, at))
			continue;
		if(look.alarm)
			PaintMapAlarm(painter, at.x, at.y, size.cx, size.cy, img.AlarmPhase);
		if(look.frame) {
			// A QRect made from two points includes both. For a picture 20 wide at x = 100, the
			// outer fill covers 97 to 122 and the inner one 98 to 121, which leaves a dark line of
			// 1 pixel around a yellow band of 2.
			painter.fillRect(QRect(QPoint(at.x - 3, at.y - 3), QPoint(at.x + size.cx + 2, at.y + size.cy + 2)),
			                 kFrameOuter);
			painter.fillRect(QRect(QPoint(at.x - 2, at.y - 2), QPoint(at.x + size.cx + 1, at.y + size.cy + 1)),
			                 kFrameInner);
		}
		if(!shown.isNull())
			painter.drawImage(at.x, at.y, shown);
	}
}
