#include "ui/maps/with_maps_win.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/note_label.h"
#include "ui/common/win_placement.h"
#include "ui/devices/dialog_parts.h"

WithMapsWin::WithMapsWin(const QString& name, const QString& title, const QString& note, const QStringList& columns,
                         const QString& helpTopic, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), edit_(new QPushButton(tr("Edit.."), this)),
      remove_(new QPushButton(tr("Remove.."), this))
{
	setObjectName(name);
	setWindowTitle(title);
	setSizeGripEnabled(true);
	setMinimumSize(356, 176);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels(columns);

	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	QPushButton* add = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Plus), tr("New.."), this);
	add->setObjectName("New");
	edit_->setObjectName("Edit");
	edit_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Cog12));
	remove_->setObjectName("Del");
	remove_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Minus));
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	for(QPushButton* button : {add, edit_, remove_, help, close})
		button->setAutoDefault(false);

	connect(close, &QPushButton::clicked, this, &QDialog::reject);
	connect(add, &QPushButton::clicked, this, &WithMapsWin::NewRequested);
	connect(edit_, &QPushButton::clicked, this, &WithMapsWin::EditRequested);
	connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { emit EditRequested(); });
	connect(remove_, &QPushButton::clicked, this, &WithMapsWin::RemoveRequested);
	connect(help, &QPushButton::clicked, this, [this, helpTopic] { emit HelpRequested(helpTopic); });

	QHBoxLayout* buttons = new QHBoxLayout;
	for(QPushButton* button : {add, edit_, remove_})
		buttons->addWidget(button);
	buttons->addStretch(1);
	buttons->addWidget(help);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addWidget(NoteLabel(note, this));
	box->addLayout(buttons);
	resize(minimumSize().expandedTo(sizeHint()));
	close->setFocus();
}

void WithMapsWin::SetRows(const std::vector<MAPS_ROW>& rows)
{
	list_->clear();
	for(const MAPS_ROW& row : rows)
		AppendRow(row);
	FitColumns(list_);
}

void WithMapsWin::AppendRow(const MAPS_ROW& row)
{
	QTreeWidgetItem* item = new QTreeWidgetItem(list_, row.cells);
	if(!row.image.isNull()) {
		item->setIcon(0, QIcon(QPixmap::fromImage(row.image)));
		list_->setIconSize(list_->iconSize().expandedTo(row.image.size()));
	}
}

void WithMapsWin::RemoveRow(int row)
{
	delete list_->topLevelItem(row);
}

void WithMapsWin::SetCell(int row, int column, const QString& text)
{
	if(QTreeWidgetItem* item = list_->topLevelItem(row))
		item->setText(column, text);
}

QString WithMapsWin::Cell(int row, int column) const
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item ? item->text(column) : QString();
}

int WithMapsWin::RowCount() const
{
	return list_->topLevelItemCount();
}

int WithMapsWin::CursorRow() const
{
	return CursorRowOf(list_);
}

bool WithMapsWin::IsSelected(int row) const
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item && item->isSelected();
}

void WithMapsWin::EnableButtons(bool enable)
{
	edit_->setEnabled(enable);
	remove_->setEnabled(enable);
}
