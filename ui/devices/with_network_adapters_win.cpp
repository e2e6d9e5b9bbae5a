/*
 * Offers network adapters in a list that allows several rows to be selected. Rows are added in the
 * order of the offers and are not sorted, so a row number from CursorRow or SelectedRows is an
 * index into the caller's offers.
 */
#include "ui/devices/with_network_adapters_win.h"

#include <QDialogButtonBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/dialog_parts.h"
#include "ui/common/win_placement.h"

WithNetworkAdaptersWin::WithNetworkAdaptersWin(const std::vector<ADAPTER_OFFER>& offers, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this))
{
	setObjectName("NetworkAdaptersWin");
	setWindowTitle(tr("Select Network Adapters"));
	setSizeGripEnabled(true);
	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Network Interface"), tr("Status"), tr("Description")});
	for(const ADAPTER_OFFER& offer : offers)
		new QTreeWidgetItem(list_, {QString::fromStdString(offer.Name), QString::fromStdString(offer.Status),
		                            QString::fromStdString(offer.Text)});
	// The double click is passed on as a signal without closing the dialog here; the signal names
	// no row, so a receiver has to ask CursorRow.
	connect(list_, &QTreeWidget::itemDoubleClicked, this, &WithNetworkAdaptersWin::PickRequested);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addWidget(EnterCancelButtons(this));
	FitColumns(list_);
	// The opening height is at least 320.
	resize(sizeHint().expandedTo(QSize(WidthToShow(list_, this), 160 * 2)));
}

int WithNetworkAdaptersWin::CursorRow() const
{
	return CursorRowOf(list_);
}

std::vector<int> WithNetworkAdaptersWin::SelectedRows() const
{
	return SelectedRowsOf(list_);
}
