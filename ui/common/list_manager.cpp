/*
 * Builds the list and the button row of a manage-list dialog, and answers for the rows by
 * position. The list is a child of the dialog, not of this row widget, so the dialog has to lay
 * out both. Buttons stand in the order of the Add calls, and Finish has to come last because it
 * puts the stretch and the closing buttons after them. Row questions and removals go straight to
 * the tree widget's top-level items, so no second copy of the rows has to be kept in step.
 */
#include "ui/common/list_manager.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"

LIST_MANAGER::LIST_MANAGER(const QStringList& columns, QDialog* dialog)
    : QWidget(dialog), dialog_(dialog), list_(new QTreeWidget(dialog))
{
	setObjectName("ListButtons");
	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels(columns);
	// The row stands where a plain layout of buttons stood: no margins of its own.
	QHBoxLayout* row = new QHBoxLayout(this);
	row->setContentsMargins(0, 0, 0, 0);
}

// Makes a button without putting it in the row or connecting it, which leaves both to AddButton
// and Finish.
QPushButton* LIST_MANAGER::Button(const QString& name, const QString& text, int icon, const QString& toolTip)
{
	QPushButton* button = new QPushButton(text, this);
	button->setObjectName(name);
	// Position 0 is a real image, so only a negative number means no icon.
	if(icon >= 0)
		button->setIcon(IMAGECLASS::Icon(icon));
	if(!toolTip.isEmpty())
		button->setToolTip(toolTip);
	return button;
}

QPushButton* LIST_MANAGER::AddButton(const QString& name, const QString& text, int icon, const QString& toolTip,
                                     const std::function<void()>& clicked)
{
	QPushButton* button = Button(name, text, icon, toolTip);
	// A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
	// press it.
	button->setAutoDefault(false);
	layout()->addWidget(button);
	connect(button, &QPushButton::clicked, this, clicked);
	return button;
}

QPushButton* LIST_MANAGER::AddEditButton(const QString& text, const QString& toolTip,
                                         const std::function<void()>& clicked)
{
	// Also while the button is disabled.
	connect(list_, &QTreeWidget::itemDoubleClicked, this, clicked);
	return AddButton("Edit", text, IMAGECLASS::Cog12, toolTip, clicked);
}

QPushButton* LIST_MANAGER::AddRemoveButton(const QString& text, const QString& toolTip,
                                           const std::function<void()>& clicked)
{
	return AddButton("Del", text, IMAGECLASS::Minus, toolTip, clicked);
}

QPushButton* LIST_MANAGER::AddAllButton(ALL_RULE rule, const QString& toolTip)
{
	// Read at each click by ToggleAll, not fixed into the button.
	allRule_ = rule;
	return AddButton("All", tr("All"), -1, toolTip, [this] { ToggleAll(); });
}

QPushButton* LIST_MANAGER::Finish(bool closeIsDefault, const std::function<void()>& help)
{
	// The cast holds because the constructor gave this widget a QHBoxLayout.
	QHBoxLayout* row = static_cast<QHBoxLayout*>(layout());
	row->addStretch(1);
	help_ = AddButton("Help", tr("Help.."), IMAGECLASS::Help12, {}, help);
	// Made with Button because AddButton would switch auto-default off whatever closeIsDefault
	// says.
	QPushButton* close = Button("cancel", tr("Close"), -1, {});
	if(closeIsDefault)
		close->setDefault(true);
	else
		close->setAutoDefault(false);
	row->addWidget(close);
	connect(close, &QPushButton::clicked, dialog_, &QDialog::reject);
	return close;
}

int LIST_MANAGER::RowCount() const
{
	return list_->topLevelItemCount();
}

int LIST_MANAGER::CursorRow() const
{
	return CursorRowOf(list_);
}

bool LIST_MANAGER::IsSelected(int row) const
{
	// topLevelItem gives null for a position outside the list, so -1 from CursorRow simply counts
	// as not selected.
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item && item->isSelected();
}

std::vector<int> LIST_MANAGER::SelectedRows() const
{
	return SelectedRowsOf(list_);
}

bool LIST_MANAGER::HasSelectionOrCursor() const
{
	// The two can differ: a Ctrl-click that deselects a row leaves the cursor on it.
	return CursorRow() >= 0 || !list_->selectedItems().isEmpty();
}

QString LIST_MANAGER::Cell(int row, int column) const
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item ? item->text(column) : QString();
}

void LIST_MANAGER::SetCell(int row, int column, const QString& text)
{
	if(QTreeWidgetItem* item = list_->topLevelItem(row))
		item->setText(column, text);
}

void LIST_MANAGER::RemoveRow(int row)
{
	// Deleting the item takes it out of the tree, so slots of RowRemoved already see the shorter
	// list.
	delete list_->topLevelItem(row);
	emit RowRemoved();
}

void LIST_MANAGER::RemoveSelectedRows(const std::function<bool(int row)>& remove,
                                      const std::function<void(int row)>& removed)
{
	// A copy taken before the first callback. With rows 1 and 3 selected, 3 goes first and 1 still
	// names the same row.
	const std::vector<int> rows = SelectedRows();
	for(auto row = rows.rbegin(); row != rows.rend(); ++row) {
		if(!remove(*row))
			continue;
		RemoveRow(*row);
		// The position is the one the row had; a row that stood below it has moved up into that
		// place by now.
		if(removed)
			removed(*row);
	}
}

void LIST_MANAGER::ToggleAll()
{
	const int rows = RowCount();
	if(rows == 0)
		return;
	// With three rows and only the first selected, the first rule clears the selection while the
	// other selects all three.
	const bool clear = allRule_ == kAllClearsWhenFirstSelected ? IsSelected(0) : list_->selectedItems().size() == rows;
	for(int r = 0; r < rows; r++)
		list_->topLevelItem(r)->setSelected(!clear);
}
