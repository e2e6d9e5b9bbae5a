/*
 * Shows the managed devices in a list with a row of buttons that send requests to the caller. The
 * list and the buttons' container come from the LIST_ROWS base. Each cursor or selection change
 * runs UpdateButtons, which sets which buttons can be pressed. The constructor fills the rows and
 * creates the buttons before it first calls UpdateButtons.
 */
#include "ui/devices/with_manage_devices_win.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"

WithManageDevicesWin::WithManageDevicesWin(const std::vector<DEVICE_ROW>& rows, QWidget* parent)
    : QDialog(parent),
      LIST_ROWS(new LIST_MANAGER({tr("Device Name"), tr("IP Address"), tr("#"), tr("Description")}, this))
{
	setObjectName("ManageDevicesWin");
	setWindowTitle(tr("Manage Devices"));
	setSizeGripEnabled(true);

	QTreeWidget* list = List();
	// The column number is the place of "#" in the header labels, counted from 0, so the COLUMN
	// order, the labels and the cells in AppendRow have to change together.
	list->headerItem()->setToolTip(kNetIfColumn, tr("Network interface number for IPv6"));
	for(const DEVICE_ROW& row : rows)
		AppendRow(row);

	QPushButton* add =
	    rows_->AddButton("New", tr("New.."), -1, tr("Manually create a new device"), [this] { emit NewRequested(); });
	QPushButton* found = rows_->AddButton("Add", tr("Add.."), IMAGECLASS::Plus,
	                                      tr("Add new device using auto discovery"), [this] { emit AddRequested(); });
	edit_ = rows_->AddEditButton(tr("Edit.."), {}, [this] { emit EditRequested(); });
	view_ = rows_->AddButton("View", tr("View.."), IMAGECLASS::Eye16, tr("View devices capabilities"),
	                         [this] { emit ViewRequested(); });
	remove_ = rows_->AddRemoveButton(tr("Delete.."), tr("Removes device"), [this] { emit RemoveRequested(); });
	all_ = rows_->AddAllButton(LIST_MANAGER::kAllClearsWhenFirstSelected, tr("Toggle all devices selection state"));
	QPushButton* close = rows_->Finish(true, [this] { emit HelpRequested("ManageDevices"); });
	// Tab goes through the buttons in the order it always has.
	ChainTabOrder({list, edit_, view_, remove_, all_, close, add, found, rows_->Help()});
	// Both signals are needed, since the cursor and the selection can change separately, for
	// example when a Ctrl click deselects the cursor row.
	connect(list, &QTreeWidget::currentItemChanged, this, &WithManageDevicesWin::UpdateButtons);
	connect(list, &QTreeWidget::itemSelectionChanged, this, &WithManageDevicesWin::UpdateButtons);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list, 1);
	box->addWidget(rows_);
	FitColumns(list);
	resize(sizeHint().expandedTo(QSize(WidthToShow(list, this), 240)));
	// The list would take the focus and with it a cursor row: nothing is picked at opening.
	close->setFocus();
	// Sets the first button states, as no signal need have fired by now.
	UpdateButtons();
}

void WithManageDevicesWin::AppendRow(const DEVICE_ROW& values)
{
	// The buttons are not refreshed here, so UpdateButtons has to follow when a row is added to an
	// empty list, or All stays disabled.
	new QTreeWidgetItem(List(), {QString::fromStdString(values.Name), QString::fromStdString(values.IpAdr),
	                             QString::number(values.NetIfaceNum), QString::fromStdString(values.Description)});
}

void WithManageDevicesWin::UpdateButtons()
{
	const bool any = rows_->HasSelectionOrCursor();
	edit_->setEnabled(any);
	view_->setEnabled(any);
	remove_->setEnabled(any);
	// All depends on the row count alone, because it must work while nothing is selected.
	all_->setEnabled(RowCount() > 0);
}
