/*
 * Lets the user pick one row from a list and reports it by position or by the index the caller
 * attached to it. The constructor stores each index in its item, and CursorIndex reads it from the
 * current item.
 */
#include "ui/devices/with_list_win.h"

#include <QDialogButtonBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/win_placement.h"

namespace {

// The index is stored and read under this role in column 0, apart from the visible text.
constexpr int kIndexRole = Qt::UserRole;

} // namespace

WithListWin::WithListWin(const QString& title, const QStringList& columns, const std::vector<LIST_ROW>& rows,
                         QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this))
{
	setObjectName("ListWin");
	setWindowTitle(title);
	setSizeGripEnabled(true);
	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setHeaderLabels(columns);
	for(const LIST_ROW& row : rows) {
		QTreeWidgetItem* item = new QTreeWidgetItem(list_);
		for(size_t c = 0; c < row.Cells.size(); c++)
			item->setText(static_cast<int>(c), QString::fromStdString(row.Cells[c]));
		item->setData(0, kIndexRole, row.Index);
	}
	connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addWidget(EnterCancelButtons(this));
	FitColumns(list_);
	resize(sizeHint().expandedTo(QSize(WidthToShow(list_, this), 156)));
}

int WithListWin::CursorRow() const
{
	QTreeWidgetItem* item = list_->currentItem();
	return item ? list_->indexOfTopLevelItem(item) : -1;
}

int WithListWin::CursorIndex() const
{
	QTreeWidgetItem* item = list_->currentItem();
	// A row's index need not equal its position: with the cursor on row 2, whose Index is 7,
	// CursorRow gives 2 and this gives 7.
	return item ? item->data(0, kIndexRole).toInt() : -1;
}
