/*
 * Lists found devices in a tree with a progress bar and buttons below it, and reports the user's
 * wishes through signals and the dialog result. Rows enter through AppendRow, in the constructor
 * or from a caller, and the row queries read them back from the tree, which is their only store.
 * The bar moves only when Blink is called.
 */
#include "ui/devices/with_devices_found_win.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/win_placement.h"

WithDevicesFoundWin::WithDevicesFoundWin(const std::vector<FOUND_ROW>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), scanning_(new QProgressBar(this))
{
	setObjectName("AddDeviceListWin");
	setWindowTitle(tr("Devices Found"));
	setSizeGripEnabled(true);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Device Name"), tr("IP Address"), tr("#"), tr("Description")});
	list_->headerItem()->setToolTip(2, tr("Network interface number for IPv6"));
	for(const FOUND_ROW& row : rows)
		AppendRow(row);
	// The signal carries no row, so a receiver has to ask CursorRow or SelectedRows. Nothing here
	// closes the dialog on a double click, whereas Enter accepts it.
	connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { emit AddRequested(); });

	QLabel* label = new QLabel(tr("Scanning:"), this);
	label->setObjectName("ScanningLabel");
	scanning_->setObjectName("Scanning");
	scanning_->setRange(0, 100);
	// A new bar reports -1 until it is given a value, so this 0 is what makes the first Blink go
	// to 100.
	scanning_->setValue(0);
	scanning_->setTextVisible(false);

	QPushButton* networks = new QPushButton(tr("Networks.."), this);
	networks->setObjectName("Networks");
	// Push buttons in a dialog are auto-default and take over the Enter key while focused;
	// switching that off leaves the key to the default button.
	networks->setAutoDefault(false);
	QPushButton* ok = new QPushButton(tr("Enter"), this);
	ok->setObjectName("ok");
	ok->setDefault(true);
	QPushButton* cancel = new QPushButton(tr("Cancel"), this);
	cancel->setObjectName("cancel");
	cancel->setAutoDefault(false);
	connect(networks, &QPushButton::clicked, this, &WithDevicesFoundWin::NetworksRequested);
	connect(ok, &QPushButton::clicked, this, &QDialog::accept);
	connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

	QHBoxLayout* bottom = new QHBoxLayout;
	bottom->addWidget(label);
	bottom->addWidget(scanning_, 1);
	bottom->addWidget(networks);
	bottom->addWidget(ok);
	bottom->addWidget(cancel);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addLayout(bottom);
	FitColumns(list_);
	resize(sizeHint().expandedTo(QSize(WidthToShow(list_, this), 260)));
}

int WithDevicesFoundWin::RowCount() const
{
	return list_->topLevelItemCount();
}

int WithDevicesFoundWin::CursorRow() const
{
	return CursorRowOf(list_);
}

std::vector<int> WithDevicesFoundWin::SelectedRows() const
{
	return SelectedRowsOf(list_);
}

std::string WithDevicesFoundWin::RowAddress(int row) const
{
	// A row out of range, such as the -1 for no cursor, gives a null item and so an empty string.
	// Column 1 holds the address because AppendRow fills it second.
	const QTreeWidgetItem* item = list_->topLevelItem(row);
	return item ? item->text(1).toStdString() : std::string();
}

void WithDevicesFoundWin::AppendRow(const FOUND_ROW& values)
{
	new QTreeWidgetItem(list_, {QString::fromStdString(values.Name), QString::fromStdString(values.IpAdr),
	                            QString::number(values.NetIfaceNum), QString::fromStdString(values.Description)});
}

int WithDevicesFoundWin::Scanning() const
{
	return scanning_->value();
}

void WithDevicesFoundWin::Blink()
{
	scanning_->setValue(scanning_->value() == 0 ? 100 : 0);
	update();
}
