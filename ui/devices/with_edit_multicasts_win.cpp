/*
 * Edits one discovery entry through check boxes, an address field and a port field. The
 * constructor copies the entry and loads the widgets from it, and Entry builds the result from
 * that copy and the present widget states. The caller's own entry is not touched, so dropping the
 * dialog's result discards the edits.
 */
#include "ui/devices/with_edit_multicasts_win.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"

// The whole entry is kept in entry_, so fields that have no widget here come back unchanged from
// Entry.
WithEditMulticastsWin::WithEditMulticastsWin(const DISCOVER_NET& entry, QWidget* parent)
    : QDialog(parent), entry_(entry), ipv4_(new QCheckBox(tr("IP v4 CoAP multicast group %1").arg(kGroupIpv4), this)),
      ipv6Link_(new QCheckBox(tr("IP v6 CoAP multicast group %1").arg(kGroupIpv6Link), this)),
      ipv6Realm_(new QCheckBox(tr("IP v6 CoAP multicast group %1").arg(kGroupIpv6Realm), this)),
      ipv6Site_(new QCheckBox(tr("IP v6 CoAP multicast group %1").arg(kGroupIpv6Site), this)),
      custom_(new QGroupBox(tr("Custom multicast group"), this)), customIp_(new QLineEdit(this)),
      customPort_(new QSpinBox(this)), backGround_(new QCheckBox(tr("Back ground polling"), this))
{
	setObjectName("EditMulticastsWin");
	setWindowTitle(tr("Multicast Settings"));
	setSizeGripEnabled(true);

	ipv4_->setObjectName("Ipv4");
	ipv4_->setChecked(entry.UseIp4);
	ipv6Link_->setObjectName("Ipv6_2");
	ipv6Link_->setChecked(entry.UseIp6_2);
	ipv6Realm_->setObjectName("Ipv6_3");
	ipv6Realm_->setChecked(entry.UseIp6_3);
	ipv6Site_->setObjectName("Ipv6_5");
	ipv6Site_->setChecked(entry.UseIp6_5);
	custom_->setObjectName("Custom");
	// A group box ignores setChecked while it is not checkable, so this call has to come first.
	custom_->setCheckable(true);
	custom_->setChecked(entry.UseCustomIP);
	customIp_->setObjectName("CustomIp");
	customIp_->setText(QString::fromStdString(entry.CustomIP));
	// Any number is taken here; the caller checks that it is a port.
	customPort_->setObjectName("CustomPort");
	// The range is widened before the value is set: the spin box's initial 0 to 99 would turn a
	// stored 8000 into 99.
	customPort_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
	customPort_->setValue(entry.CustomIpPort);
	backGround_->setObjectName("BackGroundPolling");
	backGround_->setChecked(entry.BackGnd);

	QLabel* ipLabel = new QLabel(tr("Custom IP address:"), this);
	ipLabel->setObjectName("CustomIpLabel");
	QLabel* portLabel = new QLabel(tr("Custom IP Port Number:"), this);
	portLabel->setObjectName("CustomPortLabel");
	// Laying out the two fields inside the group box makes them its children, so clearing the
	// group's tick disables both of them.
	QFormLayout* customBox = new QFormLayout(custom_);
	customBox->addRow(ipLabel, customIp_);
	customBox->addRow(portLabel, customPort_);

	QDialogButtonBox* buttons = EnterCancelButtons(this);
	QPushButton* help = buttons->addButton(tr("Help.."), QDialogButtonBox::HelpRole);
	help->setObjectName("Help");
	help->setIcon(IMAGECLASS::Icon(IMAGECLASS::Help12));
	// Help only emits its topic and leaves the dialog open.
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("MulticastSettings"); });

	QVBoxLayout* box = new QVBoxLayout(this);
	for(QCheckBox* option : {ipv4_, ipv6Link_, ipv6Realm_, ipv6Site_})
		box->addWidget(option);
	box->addWidget(custom_);
	box->addWidget(backGround_);
	box->addStretch(1);
	box->addWidget(buttons);
	// The opening size is at least 544 by 424.
	resize(sizeHint().expandedTo(QSize(272 * 2, 212 * 2)));
}

DISCOVER_NET WithEditMulticastsWin::Entry() const
{
	// Reads the widgets as they stand and can be called repeatedly. The custom address and port
	// are returned even when the group is not ticked, so they are kept for later, and neither is
	// checked here.
	DISCOVER_NET entry = entry_;
	entry.UseIp4 = ipv4_->isChecked();
	entry.UseIp6_2 = ipv6Link_->isChecked();
	entry.UseIp6_3 = ipv6Realm_->isChecked();
	entry.UseIp6_5 = ipv6Site_->isChecked();
	entry.UseCustomIP = custom_->isChecked();
	entry.CustomIP = customIp_->text().toStdString();
	entry.CustomIpPort = customPort_->value();
	entry.BackGnd = backGround_->isChecked();
	return entry;
}
