/*
 * Shows three packet counts in a two-column list, filled once in the constructor and not
 * refreshed. Clear resets nothing itself: it sets cleared_ and closes the dialog.
 */
#include "ui/devices/with_device_count_win.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

WithDeviceCountWin::WithDeviceCountWin(const std::string& deviceName, const DEVICE_COUNTS& counts, QWidget* parent)
    : QDialog(parent)
{
	setObjectName("DeviceCountWin");
	// The name came from a device or a user: it is only ever shown as plain text.
	setWindowTitle(tr("Device %1 Counts").arg(QString::fromStdString(deviceName)));
	setSizeGripEnabled(true);
	list_ = new QTreeWidget(this);
	list_->setObjectName("Counts");
	list_->setRootIsDecorated(false);
	list_->setHeaderLabels({tr("Type"), tr("Counts")});
	// The titles are only marked for translation here; tr() in the loop translates them.
	const std::pair<const char*, int> rows[] = {
	    {QT_TR_NOOP("Transmit packet count"), counts.Sent},
	    {QT_TR_NOOP("Receive packet count"), counts.Received},
	    {QT_TR_NOOP("Resent packet count"), counts.Resent},
	};
	for(const auto& [type, count] : rows)
		new QTreeWidgetItem(list_, {tr(type), QString::number(count)});
	list_->resizeColumnToContents(0);
	// Adds a gap of three average characters, since a column fitted to its contents would leave
	// the counts close against the titles.
	list_->setColumnWidth(0, list_->columnWidth(0) + list_->fontMetrics().averageCharWidth() * 3);
	list_->resizeColumnToContents(1);

	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* clear = buttons->addButton(tr("Clear"), QDialogButtonBox::ActionRole);
	clear->setObjectName("Clear");
	QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
	close->setObjectName("cancel");
	close->setDefault(true);
	buttons->addButton(tr("Help.."), QDialogButtonBox::HelpRole)->setObjectName("Help");
	// The flag is set before reject(), so it is ready when the caller resumes. Both Clear and
	// Close end as rejected, so Cleared() is the only way to tell them apart.
	connect(clear, &QPushButton::clicked, this, [this] {
		cleared_ = true;
		reject();
	});
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { emit HelpRequested("DeviceCounts"); });
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(list_, 1);
	box->addWidget(buttons);
	resize(sizeHint().expandedTo(QSize(300, 180)));
}
