#include "ui/devices/with_device_controls_win.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/note_label.h"
#include "ui/common/win_placement.h"
#include "ui/devices/dialog_parts.h"

namespace {

QStringList Cells(const CONTROL_ROW& values)
{
	return {QString::fromStdString(values.Name), QString::fromStdString(values.Node),
	        QString::fromStdString(values.Description)};
}

} // namespace

WithDeviceControlsWin::WithDeviceControlsWin(const std::vector<CONTROL_ROW>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), edit_(new QPushButton(tr("Edit.."), this)),
      add_(new QPushButton(tr("New.."), this)), remove_(new QPushButton(tr("Remove.."), this)),
      all_(new QPushButton(tr("All"), this))
{
	setObjectName("DeviceControlsWin");
	setWindowTitle(tr("Manage Device Controls"));
	setSizeGripEnabled(true);

	QLabel* note =
	    NoteLabel(tr("This is a list of device resource controls where each can be setup for customised use."), this);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Control name"), tr("Control node"), tr("Description")});
	for(const CONTROL_ROW& row : rows)
		AppendRow(row);

	edit_->setObjectName("Edit");
	edit_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Cog12));
	add_->setObjectName("New");
	add_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Plus));
	add_->setToolTip(tr("Add a new IoT device  resouce control."));
	remove_->setObjectName("Del");
	remove_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Minus));
	remove_->setToolTip(tr("Remove IoT device  resouce control."));
	all_->setObjectName("All");
	all_->setToolTip(tr("Toggle all devices selection state"));
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setDefault(true);
	for(QPushButton* button : {edit_, add_, remove_, all_, help})
		button->setAutoDefault(false);

	connect(edit_, &QPushButton::clicked, this, &WithDeviceControlsWin::EditRequested);
	connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { emit EditRequested(); });
	connect(add_, &QPushButton::clicked, this, &WithDeviceControlsWin::NewRequested);
	connect(remove_, &QPushButton::clicked, this, &WithDeviceControlsWin::RemoveRequested);
	connect(all_, &QPushButton::clicked, this, &WithDeviceControlsWin::ToggleAll);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("ManageDeviceControls"); });
	connect(close, &QPushButton::clicked, this, &QDialog::reject);

	QHBoxLayout* buttons = new QHBoxLayout;
	for(QPushButton* button : {edit_, add_, remove_, all_})
		buttons->addWidget(button);
	buttons->addStretch(1);
	buttons->addWidget(help);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(note);
	box->addWidget(list_, 1);
	box->addLayout(buttons);
	FitColumns(list_);
	resize(sizeHint().expandedTo(QSize(WidthToShow(list_, this), 200)));

	const bool any = !rows.empty();
	EnableButtons(any, any, true);
}

int WithDeviceControlsWin::RowCount() const
{
	return list_->topLevelItemCount();
}

int WithDeviceControlsWin::CursorRow() const
{
	QTreeWidgetItem* item = list_->currentItem();
	return item ? list_->indexOfTopLevelItem(item) : -1;
}

bool WithDeviceControlsWin::IsSelected(int row) const
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item && item->isSelected();
}

bool WithDeviceControlsWin::HasSelectionOrCursor() const
{
	return CursorRow() >= 0 || !list_->selectedItems().isEmpty();
}

void WithDeviceControlsWin::SetRow(int row, const CONTROL_ROW& values)
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	if(!item)
		return;
	const QStringList cells = Cells(values);
	for(int c = 0; c < cells.size(); c++)
		item->setText(c, cells[c]);
}

void WithDeviceControlsWin::AppendRow(const CONTROL_ROW& values)
{
	new QTreeWidgetItem(list_, Cells(values));
}

void WithDeviceControlsWin::RemoveRow(int row)
{
	delete list_->topLevelItem(row);
}

void WithDeviceControlsWin::EnableButtons(bool editRemove, bool all, bool add)
{
	edit_->setEnabled(editRemove);
	remove_->setEnabled(editRemove);
	all_->setEnabled(all);
	add_->setEnabled(add);
}

void WithDeviceControlsWin::ToggleAll()
{
	const int rows = RowCount();
	if(rows == 0)
		return;
	const bool allSelected = list_->selectedItems().size() == rows;
	for(int r = 0; r < rows; r++)
		list_->topLevelItem(r)->setSelected(!allSelected);
}
