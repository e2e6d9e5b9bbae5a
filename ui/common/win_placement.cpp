/*
 * Turns window geometry and column widths into strings for the caller to keep, applies them again,
 * and does the arithmetic for placing windows. The store functions compare with the kept string
 * and report a change, so a caller can tell whether there is something to save. The tree and table
 * versions of the column functions hand over to the header versions, which do the work.
 */
#include "ui/common/win_placement.h"

#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <charconv>

// The geometry is binary and may contain zero bytes, so the length is passed along in both
// directions.
static std::string ToStd(const QByteArray& bytes)
{
	return std::string(bytes.constData(), bytes.size());
}
static QByteArray ToBytes(const std::string& s)
{
	return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

void LoadWinPlacement(const std::string& slot, QWidget* window)
{
	if(!slot.empty())
		window->restoreGeometry(ToBytes(slot));
}

bool StoreWinPlacement(std::string& slot, const QWidget* window)
{
	std::string now = ToStd(window->saveGeometry());
	if(now == slot)
		return false;
	slot = std::move(now);
	return true;
}

QSize FirstWindowSize(const QSize& available, const QSize& least)
{
	const QSize share(available.width() * 2 / 3, available.height() * 2 / 3);
	// The screen is applied last and so wins over `least`. With 1920x1080 free and a least size of
	// 1400x600, the share of 1280x720 becomes 1400x720.
	return share.expandedTo(least).boundedTo(available);
}

QRect FitInside(const QRect& frame, const QRect& screen)
{
	// The size is cut first, so that the moves below can bring every edge inside. A frame 300 wide
	// at x 900 on a screen 1000 wide starting at 0 has its right edge at 1199; moved to 999, it
	// starts at 700.
	QRect fitted(frame.topLeft(), frame.size().boundedTo(screen.size()));
	if(fitted.right() > screen.right())
		fitted.moveRight(screen.right());
	if(fitted.bottom() > screen.bottom())
		fitted.moveBottom(screen.bottom());
	if(fitted.left() < screen.left())
		fitted.moveLeft(screen.left());
	if(fitted.top() < screen.top())
		fitted.moveTop(screen.top());
	return fitted;
}

QRect CentredOver(const QSize& size, const QRect& over, const QRect& screen)
{
	QRect placed(QPoint(), size);
	placed.moveCenter(over.center());
	return FitInside(placed, screen);
}

std::string ColumnWidthsOf(const QTreeView* list)
{
	return ColumnWidthsOf(list->header());
}

std::string ColumnWidthsOf(const QTableView* list)
{
	return ColumnWidthsOf(list->horizontalHeader());
}

void SetColumnWidthsOf(QTreeView* list, const std::string& widths)
{
	SetColumnWidthsOf(list->header(), widths);
}

void SetColumnWidthsOf(QTableView* list, const std::string& widths)
{
	SetColumnWidthsOf(list->horizontalHeader(), widths);
}

std::string ColumnWidthsOf(const QHeaderView* header)
{
	std::string out;
	// Goes by logical index, so columns the user has dragged elsewhere keep their place in the
	// text.
	for(int i = 0; i < header->count(); i++)
		out += (i ? " " : "") + std::to_string(header->sectionSize(i));
	return out;
}

void SetColumnWidthsOf(QHeaderView* header, const std::string& widths)
{
	const char* p = widths.data();
	const char* end = p + widths.size();
	for(int i = 0; i < header->count(); i++) {
		while(p < end && *p == ' ')
			p++;
		int w = 0;
		auto [next, ec] = std::from_chars(p, end, w);
		// The first piece that is no number, or is negative, ends the work, as does the end of the
		// text: "120 x 90" sets the first column only.
		if(ec != std::errc() || w < 0)
			break;
		header->resizeSection(i, w);
		p = next;
	}
}

void LoadWinAndColumns(const std::string& placement, const std::string& widths, QWidget* window, QTreeView* list)
{
	LoadWinPlacement(placement, window);
	if(!widths.empty())
		SetColumnWidthsOf(list, widths);
}

bool StoreWinAndColumns(std::string& placement, std::string& widths, const QWidget* window, const QTreeView* list)
{
	// Both slots are brought up to date on each call; a changed placement does not skip the
	// widths.
	bool changed = StoreWinPlacement(placement, window);
	std::string now = ColumnWidthsOf(list);
	if(now != widths) {
		widths = std::move(now);
		changed = true;
	}
	return changed;
}

void FitColumns(QTreeView* list)
{
	QHeaderView* header = list->header();
	for(int i = 0; i < header->count(); i++) {
		list->resizeColumnToContents(i);
		// Room between a column's text and the next one.
		header->resizeSection(i, header->sectionSize(i) + list->fontMetrics().averageCharWidth() * 2);
	}
}

// Adds up the widths the columns have now, so fit or restore them before asking.
int WidthToShow(const QTreeView* list, const QWidget* window)
{
	const QHeaderView* header = list->header();
	int columns = 0;
	for(int i = 0; i < header->count(); i++)
		columns += header->sectionSize(i);
	// The list's frame and scroll bar, and the window's margins around it.
	int around = list->frameWidth() * 2 + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
	if(const QLayout* layout = window->layout()) {
		const QMargins margins = layout->contentsMargins();
		around += margins.left() + margins.right();
	}
	// The sum is a wish that the screen caps: 2000 on a screen 1920 wide gives 1728.
	int limit = columns + around;
	if(const QScreen* screen = window->screen())
		limit = std::min(limit, screen->availableGeometry().width() * 9 / 10);
	return limit;
}
