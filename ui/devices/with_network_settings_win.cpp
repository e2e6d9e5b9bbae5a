/*
 * Shows network rows with their enabled state and lets the user switch that state for one or
 * several of them. The dialog works on its own vector, and list row i always shows rows_[i], since
 * nothing here sorts, adds or removes rows after construction. ToggleRows changes the vector first
 * and then has ShowState copy the new state to the list. Rows gives the caller the result.
 */
#include "ui/devices/with_network_settings_win.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/image_list.h"
#include "ui/common/note_label.h"

namespace {

QString StateText(bool enabled)
{
	return enabled ? QObject::tr("enabled") : QObject::tr("disabled");
}

} // namespace

WithNetworkSettingsWin::WithNetworkSettingsWin(std::vector<NETWORK_ROW> rows, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)), list_(new QTreeWidget(this)),
      toggle_(new QPushButton(tr("Disable.."), this))
{
	setObjectName("NetworkSettingsWin");
	setWindowTitle(tr("Network Settings"));
	setSizeGripEnabled(true);

	QLabel* note = NoteLabel(tr("This is a list of available network interfaces. It is possible to enable only the "
	                            "ones that have IoT devices."),
	                         this);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Network Interface"), tr("Enabled"), tr("Address"), tr("Number"), tr("Description")});
	// Loops over the member, as the parameter was moved from in the initializer list and must not
	// be read any more.
	for(const NETWORK_ROW& row : rows_)
		new QTreeWidgetItem(list_, {QString::fromStdString(row.Name), StateText(row.Enabled),
		                            QString::fromStdString(row.Address), QString::number(row.Number),
		                            QString::fromStdString(row.Description)});
	for(int c = 0; c < list_->columnCount(); c++)
		list_->resizeColumnToContents(c);

	toggle_->setObjectName("Disable");
	toggle_->setToolTip(tr("Remove network adapter from device auto discovery. "));
	toggle_->setAutoDefault(false);
	toggle_->setEnabled(!rows_.empty());
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	help->setAutoDefault(false);
	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setDefault(true);
	connect(toggle_, &QPushButton::clicked, this, &WithNetworkSettingsWin::ToggleRows);
	connect(list_, &QTreeWidget::currentItemChanged, this, &WithNetworkSettingsWin::CursorMoved);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("NetworksSettings"); });
	// Close ends the dialog as rejected, so the result code does not tell whether states were
	// changed; Rows holds them either way.
	connect(close, &QPushButton::clicked, this, &QDialog::reject);

	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addWidget(toggle_);
	buttons->addStretch(1);
	buttons->addWidget(help);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addWidget(note);
	box->addLayout(buttons);
	resize(sizeHint().expandedTo(QSize(640, 300)));
}

void WithNetworkSettingsWin::ShowState(int row)
{
	// The row has to be valid, as neither the item nor the vector index is checked. Column 1 is
	// the state column.
	list_->topLevelItem(row)->setText(1, StateText(rows_[static_cast<size_t>(row)].Enabled));
}

void WithNetworkSettingsWin::CursorMoved()
{
	const int row = list_->indexOfTopLevelItem(list_->currentItem());
	// Without a current item the index is -1, and the button keeps its last text. Otherwise the
	// text names what a click would do to the cursor row.
	if(row >= 0)
		toggle_->setText(rows_[static_cast<size_t>(row)].Enabled ? tr("Disable") : tr("Enable"));
}

void WithNetworkSettingsWin::ToggleRows()
{
	const int cursor = list_->indexOfTopLevelItem(list_->currentItem());
	if(cursor < 0)
		return;
	// The new state is taken once, from the cursor row, before anything changes. With the cursor
	// on an enabled row and one enabled and one disabled row also selected, all three end up
	// disabled.
	const bool enable = !rows_[static_cast<size_t>(cursor)].Enabled;
	rows_[static_cast<size_t>(cursor)].Enabled = enable;
	ShowState(cursor);
	// The cursor row may be among the selected items; it is then set to the same state again
	// rather than flipped back.
	for(QTreeWidgetItem* item : list_->selectedItems()) {
		const int row = list_->indexOfTopLevelItem(item);
		rows_[static_cast<size_t>(row)].Enabled = enable;
		ShowState(row);
	}
	toggle_->setText(enable ? tr("Disable") : tr("Enable"));
}
