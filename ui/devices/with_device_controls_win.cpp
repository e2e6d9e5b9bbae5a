/*
 * Fills a list with one row per control and turns button presses into signals; nothing here
 * changes a row on its own. The rows and buttons are managed by the LIST_MANAGER held through
 * LIST_ROWS, and the caller answers the signals with SetRow, AppendRow and EnableButtons.
 */
#include "ui/devices/with_device_controls_win.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/note_label.h"
#include "ui/common/win_placement.h"

namespace {

// The order of the cells must match the column titles given to LIST_MANAGER.
QStringList Cells(const CONTROL_ROW& values)
{
	return {QString::fromStdString(values.Name), QString::fromStdString(values.Node),
	        QString::fromStdString(values.Description)};
}

} // namespace

// QDialog comes first among the bases, so `this` is already a widget when LIST_MANAGER takes it as
// parent.
WithDeviceControlsWin::WithDeviceControlsWin(const std::vector<CONTROL_ROW>& rows, QWidget* parent)
    : QDialog(parent), LIST_ROWS(new LIST_MANAGER({tr("Control name"), tr("Control node"), tr("Description")}, this))
{
	setObjectName("DeviceControlsWin");
	setWindowTitle(tr("Manage Device Controls"));
	setSizeGripEnabled(true);

	QLabel* note =
	    NoteLabel(tr("This is a list of device resource controls where each can be setup for customised use."), this);
	for(const CONTROL_ROW& row : rows)
		AppendRow(row);

	edit_ = rows_->AddEditButton(tr("Edit.."), {}, [this] { emit EditRequested(); });
	add_ = rows_->AddButton("New", tr("New.."), IMAGECLASS::Plus, tr("Add a new IoT device  resouce control."),
	                        [this] { emit NewRequested(); });
	remove_ = rows_->AddRemoveButton(tr("Remove.."), tr("Remove IoT device  resouce control."),
	                                 [this] { emit RemoveRequested(); });
	all_ = rows_->AddAllButton(LIST_MANAGER::kAllClearsWhenEverySelected, tr("Toggle all devices selection state"));
	rows_->Finish(true, [this] { emit HelpRequested("ManageDeviceControls"); });

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(note);
	box->addWidget(List(), 1);
	box->addWidget(rows_);
	FitColumns(List());
	resize(sizeHint().expandedTo(QSize(WidthToShow(List(), this), 200)));

	// With no controls only New.. can be pressed.
	const bool any = !rows.empty();
	EnableButtons(any, any, true);
}

void WithDeviceControlsWin::SetRow(int row, const CONTROL_ROW& values)
{
	// A row number outside the list gives null and is ignored.
	QTreeWidgetItem* item = List()->topLevelItem(row);
	if(!item)
		return;
	const QStringList cells = Cells(values);
	for(int c = 0; c < cells.size(); c++)
		item->setText(c, cells[c]);
}

void WithDeviceControlsWin::AppendRow(const CONTROL_ROW& values)
{
	// The item adds itself at the end of the tree, which then owns it.
	new QTreeWidgetItem(List(), Cells(values));
}

// AppendRow does not call this, so the button states are the caller's to update.
void WithDeviceControlsWin::EnableButtons(bool editRemove, bool all, bool add)
{
	edit_->setEnabled(editRemove);
	remove_->setEnabled(editRemove);
	all_->setEnabled(all);
	add_->setEnabled(add);
}
