#include "app/column_fit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

// The view's own measure of its cells is protected in the views, public in their base.
static int FitWidth(const QAbstractItemView* list, const QHeaderView* header, int column, const QString& sample)
{
	int width = std::max(header->sectionSizeHint(column), list->sizeHintForColumn(column));
	if(!sample.isEmpty()) {
		// The item delegate's margin on either side of a cell's text.
		const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
		width = std::max(width, list->fontMetrics().horizontalAdvance(sample) + 2 * margin);
	}
	return width;
}

int ColumnFitWidth(const QTreeView* list, int column, const QString& sample)
{
	return FitWidth(list, list->header(), column, sample);
}

int ColumnFitWidth(const QTableView* list, int column, const QString& sample)
{
	return FitWidth(list, list->horizontalHeader(), column, sample);
}

COLUMN_FIT::COLUMN_FIT(QTreeView* list) : QObject(list), list_(list)
{
	connect(list->header(), &QHeaderView::sectionResized, this,
	        [this](int column, int, int) { OnSectionResized(column); });
}

void COLUMN_FIT::OnSectionResized(int column)
{
	// The last column follows the view's width; any other change not made here is a width
	// someone chose.
	if(!fitting_ && column + 1 < list_->header()->count())
		following_ = false;
}

void COLUMN_FIT::Fit()
{
	if(!following_)
		return;
	fitting_ = true;
	QHeaderView* header = list_->header();
	given_.resize(static_cast<size_t>(std::max(header->count(), 0)));
	// The last column too: a stretched last column never gets narrower than the width it
	// was last given.
	for(int column = 0; column < header->count(); column++) {
		int& given = given_[static_cast<size_t>(column)];
		given = std::max(given, ColumnFitWidth(list_, column));
		if(given != header->sectionSize(column))
			header->resizeSection(column, given);
	}
	fitting_ = false;
}
