#include "ui/devices/with_manage_devices_win.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"

WithManageDevicesWin::WithManageDevicesWin(const std::vector<DEVICE_ROW>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), edit_(new QPushButton(tr("Edit.."), this)),
      view_(new QPushButton(tr("View.."), this)), remove_(new QPushButton(tr("Delete.."), this)),
      all_(new QPushButton(tr("All"), this))
{
	setObjectName("ManageDevicesWin");
	setWindowTitle(tr("Manage Devices"));
	setSizeGripEnabled(true);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Device Name"), tr("IP Address"), tr("#"), tr("Description")});
	list_->headerItem()->setToolTip(kNetIfColumn, tr("Network interface number for IPv6"));
	for(const DEVICE_ROW& row : rows)
		AppendRow(row);

	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setDefault(true);
	QPushButton* add = new QPushButton(tr("New.."), this);
	add->setObjectName("New");
	add->setToolTip(tr("Manually create a new device"));
	QPushButton* found = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Plus), tr("Add.."), this);
	found->setObjectName("Add");
	found->setToolTip(tr("Add new device using auto discovery"));
	edit_->setObjectName("Edit");
	edit_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Cog12));
	view_->setObjectName("View");
	view_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Eye16));
	view_->setToolTip(tr("View devices capabilities"));
	remove_->setObjectName("Del");
	remove_->setIcon(IMAGECLASS::Icon(IMAGECLASS::Minus));
	remove_->setToolTip(tr("Removes device"));
	all_->setObjectName("All");
	all_->setToolTip(tr("Toggle all devices selection state"));
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	for(QPushButton* button : {add, found, edit_, view_, remove_, all_, help})
		button->setAutoDefault(false);

	connect(close, &QPushButton::clicked, this, &QDialog::reject);
	connect(add, &QPushButton::clicked, this, &WithManageDevicesWin::NewRequested);
	connect(found, &QPushButton::clicked, this, &WithManageDevicesWin::AddRequested);
	connect(edit_, &QPushButton::clicked, this, &WithManageDevicesWin::EditRequested);
	connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { emit EditRequested(); });
	connect(view_, &QPushButton::clicked, this, &WithManageDevicesWin::ViewRequested);
	connect(remove_, &QPushButton::clicked, this, &WithManageDevicesWin::RemoveRequested);
	connect(all_, &QPushButton::clicked, this, &WithManageDevicesWin::ToggleAll);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("ManageDevices"); });
	connect(list_, &QTreeWidget::currentItemChanged, this, &WithManageDevicesWin::UpdateButtons);
	connect(list_, &QTreeWidget::itemSelectionChanged, this, &WithManageDevicesWin::UpdateButtons);

	QHBoxLayout* buttons = new QHBoxLayout;
	for(QPushButton* button : {add, found, edit_, view_, remove_, all_})
		buttons->addWidget(button);
	buttons->addStretch(1);
	buttons->addWidget(help);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addLayout(buttons);
	FitColumns(list_);
	resize(sizeHint().expandedTo(QSize(WidthToShow(list_, this), 240)));
	// The list would take the focus and with it a cursor row: nothing is picked at opening.
	close->setFocus();
	UpdateButtons();
}

int WithManageDevicesWin::RowCount() const
{
	return list_->topLevelItemCount();
}

int WithManageDevicesWin::CursorRow() const
{
	QTreeWidgetItem* item = list_->currentItem();
	return item ? list_->indexOfTopLevelItem(item) : -1;
}

bool WithManageDevicesWin::IsSelected(int row) const
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item && item->isSelected();
}

QString WithManageDevicesWin::Cell(int row, int column) const
{
	QTreeWidgetItem* item = list_->topLevelItem(row);
	return item ? item->text(column) : QString();
}

void WithManageDevicesWin::SetCell(int row, int column, const QString& text)
{
	if(QTreeWidgetItem* item = list_->topLevelItem(row))
		item->setText(column, text);
}

void WithManageDevicesWin::AppendRow(const DEVICE_ROW& values)
{
	new QTreeWidgetItem(list_, {QString::fromStdString(values.Name), QString::fromStdString(values.IpAdr),
	                            QString::number(values.NetIfaceNum), QString::fromStdString(values.Description)});
}

void WithManageDevicesWin::RemoveRow(int row)
{
	delete list_->topLevelItem(row);
}

void WithManageDevicesWin::UpdateButtons()
{
	const bool any = CursorRow() >= 0 || !list_->selectedItems().isEmpty();
	edit_->setEnabled(any);
	view_->setEnabled(any);
	remove_->setEnabled(any);
	all_->setEnabled(RowCount() > 0);
}

void WithManageDevicesWin::ToggleAll()
{
	const bool clear = RowCount() > 0 && IsSelected(0);
	for(int r = 0; r < RowCount(); r++)
		list_->topLevelItem(r)->setSelected(!clear);
}
