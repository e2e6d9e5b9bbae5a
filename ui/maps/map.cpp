/*
 * Paints a floor plan and turns mouse and key events into changes of its image list. Two public
 * fields hold the mode: DragIndex is nonzero while an image is held, and DeleteMode is set while a
 * click removes one. A press finds the topmost image under the pointer and the release stores its
 * new position; a completed move or removal repaints and emits LayoutChanged.
 */
#include "ui/maps/map.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "maps/map_geometry.h"
#include "ui/common/prompt.h"
#include "ui/maps/map_paint.h"
#include "ui/maps/map_pictures.h"

MAP::MAP(QWidget* parent) : QWidget(parent)
{
	setObjectName("Map");
	setFocusPolicy(Qt::ClickFocus);
	setMinimumSize(16, 16);
}

MAP::~MAP() = default;

void MAP::paintEvent(QPaintEvent*)
{
	QPainter painter(this);
	if(MapLayout)
		PaintMapLayout(painter, size(), *MapLayout);
	else
		painter.fillRect(rect(), Qt::white);
}

// `keepCurrent` must be true only when no mode is active. Saving during a mode would store that
// mode's pointer, and RestorePointer would then bring it back for good.
void MAP::SetPointer(const QCursor& pointer, bool keepCurrent)
{
	if(keepCurrent)
		savedCursor_ = cursor();
	setCursor(pointer);
}

void MAP::RestorePointer()
{
	setCursor(savedCursor_);
}

// Uses MapLayout without a check, so callers must have made sure that it is set.
MAP_SIZE MAP::ReferenceArea() const
{
	MAP_SIZE picture;
	if(!MapLayout->Cfg.Layout.empty()) {
		const QImage& background = MAP_PICTURES::File(MapLayout->Cfg.Layout);
		picture = {background.width(), background.height()};
	}
	return ReferenceSize(MapLayout->Cfg, picture, {width(), height()});
}

void MAP::StartDeleteMode()
{
	SetPointer(QCursor(Qt::ForbiddenCursor), DragIndex == 0 && !DeleteMode);
	DeleteMode = true;
}

void MAP::StartPlacement(int index, const QImage& picture, QPoint grab)
{
	// `grab` becomes the cursor's hot spot, so the picture hangs from the point where it was
	// taken.
	QCursor pointer =
	    picture.isNull() ? QCursor(Qt::CrossCursor) : QCursor(QPixmap::fromImage(picture), grab.x(), grab.y());
	SetPointer(pointer, DragIndex == 0 && !DeleteMode);
	DragIndex = index;
	grab_ = grab;
}

bool MAP::DeleteDevImg(int index)
{
	if(!MapLayout || index < 1 || index > static_cast<int>(MapLayout->DevImgs.size()))
		return false;
	const QString name = QString::fromStdString(MapLayout->DevImgs[index - 1].GetName());
	if(Prompt(this, kPromptYesNo, tr("Delete"), tr("Do you want to delete device / control %1").arg(name)) !=
	   QMessageBox::Yes)
		return false;
	// Indices are 1-based: index 2 erases element 1, and the images behind it move down by one.
	MapLayout->DevImgs.erase(MapLayout->DevImgs.begin() + (index - 1));
	return true;
}

void MAP::mousePressEvent(QMouseEvent* event)
{
	// A nonzero DragIndex means that a placement is under way: the press of the placing click is
	// ignored and its release drops the image.
	if(event->button() != Qt::LeftButton || !MapLayout || DragIndex != 0 || MapLayout->DevImgs.empty())
		return;
	const QPoint at = event->position().toPoint();
	const MAP_SIZE ref = ReferenceArea();
	// Runs from last to first because painting runs from first to last, so the image drawn on top
	// is hit first.
	for(int i = static_cast<int>(MapLayout->DevImgs.size()); i >= 1; i--) {
		const MAP_DEV_IMG& img = MapLayout->DevImgs[i - 1];
		const QImage& normal = MAP_PICTURES::Normal(img);
		const MAP_SIZE size{normal.width(), normal.height()};
		MAP_POINT corner;
		if(!HitsImage(img, size, ref, {width(), height()}, MapLayout->Cfg, {at.x(), at.y()}) ||
		   !ImageCorner(img, size, ref, {width(), height()}, MapLayout->Cfg, corner))
			continue;
		if(DeleteMode) {
			if(DeleteDevImg(i)) {
				DeleteMode = false;
				RestorePointer();
				update();
				emit LayoutChanged();
				return;
			}
			// When the user declines, the search goes on to an image lying beneath at the same
			// point, and delete mode stays on.
			continue;
		}
		// The picture stays under the pointer where it was taken.
		StartPlacement(i, normal, at - QPoint(corner.x, corner.y));
		return;
	}
}

void MAP::mouseReleaseEvent(QMouseEvent* event)
{
	if(event->button() != Qt::LeftButton || DragIndex == 0)
		return;
	RestorePointer();
	// The layout may have been unset or have lost images while one was held; then the drag ends
	// without a change.
	if(MapLayout && DragIndex <= static_cast<int>(MapLayout->DevImgs.size())) {
		// Gives the picture's corner: held at (5, 7) and released at (105, 57), it lies at (100,
		// 50) in the view. DropPosition turns that into layout coordinates.
		const QPoint corner = event->position().toPoint() - grab_;
		MAP_DEV_IMG& img = MapLayout->DevImgs[DragIndex - 1];
		const QImage& normal = MAP_PICTURES::Normal(img);
		const MAP_POINT at = DropPosition({corner.x(), corner.y()}, {normal.width(), normal.height()}, ReferenceArea(),
		                                  {width(), height()}, MapLayout->Cfg);
		img.X = at.x;
		img.Y = at.y;
		DragIndex = 0;
		update();
		emit LayoutChanged();
		return;
	}
	DragIndex = 0;
	update();
}

bool MAP::CancelModes()
{
	if(DragIndex == 0 && !DeleteMode)
		return false;
	// Nothing has to be moved back, since X and Y are written only on release.
	DragIndex = 0;
	DeleteMode = false;
	RestorePointer();
	return true;
}

void MAP::keyPressEvent(QKeyEvent* event)
{
	if(!CancelModes())
		QWidget::keyPressEvent(event);
}

void MAP::keyReleaseEvent(QKeyEvent* event)
{
	if(!CancelModes())
		QWidget::keyReleaseEvent(event);
}
