#include "ui/automation/with_rules_win.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"
#include "ui/devices/dialog_parts.h"

namespace {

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
    : QDialog(parent), list_(new QTreeWidget(this)), edit_(new QPushButton(tr("Edit.."), this)),
      del_(new QPushButton(tr("Delete.."), this))
{
	setObjectName("RulesWin");
	setWindowTitle(tr("Rule Settings"));
	setSizeGripEnabled(true);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setUniformRowHeights(true);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Condition"), tr("When"), tr("More"), tr("Action"), tr("Does"), tr("With")});

	QPushButton* add = new QPushButton(tr("New.."), this);
	add->setObjectName("New");
	edit_->setObjectName("Edit");
	edit_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Cog12));
	del_->setObjectName("Del");
	del_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Minus));
	QPushButton* exportButton = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::ExportRules), tr("Export.."), this);
	exportButton->setObjectName("Export");
	QPushButton* importButton = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::ImportRules), tr("Import.."), this);
	importButton->setObjectName("Import");
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setDefault(true);
	for(QPushButton* button : {add, edit_, del_, exportButton, importButton, help})
		button->setAutoDefault(false);

	connect(add, &QPushButton::clicked, this, &WithRulesWin::NewRequested);
	connect(edit_, &QPushButton::clicked, this, &WithRulesWin::EditRequested);
	connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { emit EditRequested(); });
	connect(del_, &QPushButton::clicked, this, &WithRulesWin::DeleteRequested);
	connect(exportButton, &QPushButton::clicked, this, &WithRulesWin::ExportRequested);
	connect(importButton, &QPushButton::clicked, this, &WithRulesWin::ImportRequested);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("Rules"); });
	connect(close, &QPushButton::clicked, this, &QDialog::reject);
	connect(list_, &QTreeWidget::itemSelectionChanged, this, &WithRulesWin::EnableButtons);

	QHBoxLayout* buttons = new QHBoxLayout;
	for(QPushButton* button : {add, edit_, del_, exportButton, importButton})
		buttons->addWidget(button);
	buttons->addStretch(1);
	buttons->addWidget(help);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addLayout(buttons);

	SetRows(rows);
	// Every text whole until stored column widths say otherwise.
	FitColumns(list_);
	const QFontMetrics metrics = fontMetrics();
	const QSize design(metrics.averageCharWidth() * 348 / 6, metrics.height() * 176 / 13);
	resize(design.expandedTo(sizeHint()).expandedTo(QSize(WidthToShow(list_, this), 0)));
}

int WithRulesWin::RowCount() const
{
	return list_->topLevelItemCount();
}

int WithRulesWin::CursorRow() const
{
	return CursorRowOf(list_);
}

std::vector<int> WithRulesWin::SelectedRows() const
{
	return SelectedRowsOf(list_);
}

void WithRulesWin::SetRows(const std::vector<RULE_ROW>& rows, int cursor)
{
	if(cursor < 0)
		cursor = CursorRow();
	list_->setUpdatesEnabled(false);
	list_->clear();
	QList<QTreeWidgetItem*> items;
	items.reserve(qsizetype(rows.size()));
	for(const RULE_ROW& row : rows)
		items.append(Item(row));
	list_->addTopLevelItems(items);
	if(cursor >= 0 && cursor < RowCount())
		list_->setCurrentItem(list_->topLevelItem(cursor));
	list_->setUpdatesEnabled(true);
	EnableButtons();
}

void WithRulesWin::RemoveRow(int row)
{
	delete list_->topLevelItem(row);
	EnableButtons();
}

void WithRulesWin::EnableButtons()
{
	const bool any = !list_->selectedItems().isEmpty();
	edit_->setEnabled(any);
	del_->setEnabled(any);
}
