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

QPoint MAP::ToPicture(QPoint at) const
{
	const QImage& background = MAP_PICTURES::File(MapLayout->Cfg.Layout);
	const MAP_POINT p =
	    ViewToPicture({at.x(), at.y()}, {background.width(), background.height()}, {width(), height()}, MapLayout->Cfg);
	return {p.x, p.y};
}

void MAP::StartDeleteMode()
{
	SetPointer(QCursor(Qt::ForbiddenCursor), DragIndex == 0 && !DeleteMode);
	DeleteMode = true;
}

void MAP::StartPlacement(int index, const QImage& picture)
{
	QCursor pointer = picture.isNull() ? QCursor(Qt::CrossCursor) : QCursor(QPixmap::fromImage(picture), 0, 0);
	SetPointer(pointer, DragIndex == 0 && !DeleteMode);
	DragIndex = index;
}

bool MAP::DeleteDevImg(int index)
{
	if(!MapLayout || index < 1 || index > static_cast<int>(MapLayout->DevImgs.size()))
		return false;
	const QString name = QString::fromStdString(MapLayout->DevImgs[index - 1].GetName());
	if(Prompt(this, kPromptYesNo, tr("Delete"), tr("Do you want to delete device / control %1").arg(name)) !=
	   QMessageBox::Yes)
		return false;
	MapLayout->DevImgs.erase(MapLayout->DevImgs.begin() + (index - 1));
	return true;
}

void MAP::mousePressEvent(QMouseEvent* event)
{
	if(event->button() != Qt::LeftButton || !MapLayout || DragIndex != 0 || MapLayout->DevImgs.empty())
		return;
	const QPoint at = ToPicture(event->position().toPoint());
	for(int i = static_cast<int>(MapLayout->DevImgs.size()); i >= 1; i--) {
		const MAP_DEV_IMG& img = MapLayout->DevImgs[i - 1];
		const QImage& normal = MAP_PICTURES::Normal(img);
		if(!HitsImage(img, {normal.width(), normal.height()}, {at.x(), at.y()}))
			continue;
		if(DeleteMode) {
			if(DeleteDevImg(i)) {
				DeleteMode = false;
				RestorePointer();
				update();
				emit LayoutChanged();
				return;
			}
			continue;
		}
		StartPlacement(i, normal);
		return;
	}
}

void MAP::mouseReleaseEvent(QMouseEvent* event)
{
	if(event->button() != Qt::LeftButton || DragIndex == 0)
		return;
	RestorePointer();
	if(MapLayout && DragIndex <= static_cast<int>(MapLayout->DevImgs.size())) {
		const QPoint at = ToPicture(event->position().toPoint());
		MAP_DEV_IMG& img = MapLayout->DevImgs[DragIndex - 1];
		img.X = at.x();
		img.Y = at.y();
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
