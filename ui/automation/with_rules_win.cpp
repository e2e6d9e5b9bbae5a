/*
 * Fills a window with one row per rule and turns button presses into signals, without touching the
 * rules itself. The caller answers a signal by passing fresh rows to SetRows, which rebuilds the
 * list and then lets EnableButtons match Edit and Delete to the selection. The constructor must
 * create those two buttons before it first calls SetRows, because EnableButtons dereferences them.
 */
#include "ui/automation/with_rules_win.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"

namespace {

// The cells follow the order of the six column titles in the constructor, so a new column has to
// be added in both places and in the loop's limit.
QTreeWidgetItem* Item(const RULE_ROW& row)
{
	QTreeWidgetItem* item = new QTreeWidgetItem;
	const std::string* cells[] = {&row.Condition, &row.When, &row.More, &row.Action, &row.Does, &row.With};
	for(int c = 0; c < 6; c++)
		item->setText(c, QString::fromStdString(*cells[c]));
	return item;
}

} // namespace

WithRulesWin::WithRulesWin(const std::vector<RULE_ROW>& rows, QWidget* parent)
    : QDialog(parent),
      LIST_ROWS(new LIST_MANAGER({tr("Condition"), tr("When"), tr("More"), tr("Action"), tr("Does"), tr("With")}, this))
{
	setObjectName("RulesWin");
	setWindowTitle(tr("Rule Settings"));
	setSizeGripEnabled(true);

	QTreeWidget* list = List();
	list->setUniformRowHeights(true);
	QPushButton* add = rows_->AddButton("New", tr("New.."), -1, {}, [this] { emit NewRequested(); });
	edit_ = rows_->AddEditButton(tr("Edit.."), {}, [this] { emit EditRequested(); });
	del_ = rows_->AddRemoveButton(tr("Delete.."), {}, [this] { emit DeleteRequested(); });
	QPushButton* exportButton =
	    rows_->AddButton("Export", tr("Export.."), IMAGECLASS::ExportRules, {}, [this] { emit ExportRequested(); });
	QPushButton* importButton =
	    rows_->AddButton("Import", tr("Import.."), IMAGECLASS::ImportRules, {}, [this] { emit ImportRequested(); });
	QPushButton* close = rows_->Finish(true, [this] { emit HelpRequested("Rules"); });
	// Tab goes through the buttons in the order it always has.
	ChainTabOrder({list, edit_, del_, add, exportButton, importButton, rows_->Help(), close});
	connect(list, &QTreeWidget::itemSelectionChanged, this, &WithRulesWin::EnableButtons);
	connect(rows_, &LIST_MANAGER::RowRemoved, this, &WithRulesWin::EnableButtons);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list, 1);
	box->addWidget(rows_);

	SetRows(rows);
	// Every text whole until stored column widths say otherwise.
	FitColumns(list);
	const QFontMetrics metrics = fontMetrics();
	const QSize design(metrics.averageCharWidth() * 348 / 6, metrics.height() * 176 / 13);
	resize(design.expandedTo(sizeHint()).expandedTo(QSize(WidthToShow(list, this), 0)));
}

void WithRulesWin::SetRows(const std::vector<RULE_ROW>& rows, int cursor)
{
	// The row number has to be read before clear() drops the current item. If row 4 was current
	// and only 3 rows come back, no row is made current below.
	if(cursor < 0)
		cursor = CursorRow();
	List()->setUpdatesEnabled(false);
	List()->clear();
	QList<QTreeWidgetItem*> items;
	items.reserve(qsizetype(rows.size()));
	for(const RULE_ROW& row : rows)
		items.append(Item(row));
	List()->addTopLevelItems(items);
	if(cursor >= 0 && cursor < RowCount())
		List()->setCurrentItem(List()->topLevelItem(cursor));
	List()->setUpdatesEnabled(true);
	// clear() resets the selection without itemSelectionChanged, so the buttons are updated here
	// directly.
	EnableButtons();
}

void WithRulesWin::EnableButtons()
{
	const bool any = !List()->selectedItems().isEmpty();
	edit_->setEnabled(any);
	del_->setEnabled(any);
}
