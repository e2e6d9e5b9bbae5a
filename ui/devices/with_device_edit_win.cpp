/*
 * Edits the settings of one device in a form. The constructor fills the fields from the
 * configuration, and Result() reads them back into a DEVICE_INPUT, leaving a list setting
 * unassigned when no entry is chosen or, for the polling period, when the entry was not changed.
 * Enter() passes that result to the check, if one was set, and accepts the dialog only when no
 * error comes back. The configuration itself is not written here.
 */
#include "ui/devices/with_device_edit_win.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>
#include <iterator>

#include "ui/common/duration_list.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"
#include "ui/common/qt_text.h"

namespace {

// The logging levels, the stored level being the position.
const char* const kLoggingLevels[] = {
    QT_TRANSLATE_NOOP("WithDeviceEditWin", "Minimal"), QT_TRANSLATE_NOOP("WithDeviceEditWin", "Low"),
    QT_TRANSLATE_NOOP("WithDeviceEditWin", "Moderate"), QT_TRANSLATE_NOOP("WithDeviceEditWin", "Verbose"),
    QT_TRANSLATE_NOOP("WithDeviceEditWin", "Pedandic")};
// Taken from the table, so a level added there widens the range accepted from the configuration.
constexpr int kLoggingLevelCount = static_cast<int>(std::size(kLoggingLevels));

// A whole-number field whose lower bound is the least value stored.
QSpinBox* CountField(int least, int value)
{
	QSpinBox* field = new QSpinBox;
	// The range has to come before the value, because a spin box clamps to its current range, 0 to
	// 99 by default: 300 set first would become 99. A stored value below `least` is shown as
	// `least`.
	field->setRange(least, INT_MAX);
	field->setValue(value);
	return field;
}

// The value typed into `field`; none while it is empty.
std::optional<int> CountOf(const QSpinBox* field)
{
	// value() still returns a number when the text has been deleted, so the text has to be tested
	// to tell an empty field from a typed one.
	if(field->cleanText().trimmed().isEmpty())
		return std::nullopt;
	return field->value();
}

// A row of the form: `field` under `fieldName` with its tool tip, behind a label named
// `labelName` that is its buddy.
void AddFieldRow(QFormLayout* form, const char* labelName, const QString& text, QWidget* field, const char* fieldName,
                 const QString& tip)
{
	field->setObjectName(fieldName);
	// An empty tip is skipped so that it does not wipe a tool tip the caller has already set, as
	// happens with the unreadable key.
	if(!tip.isEmpty())
		field->setToolTip(tip);
	QLabel* label = new QLabel(text);
	label->setObjectName(labelName);
	label->setBuddy(field);
	form->addRow(label, field);
}

} // namespace

WithDeviceEditWin::WithDeviceEditWin(const DEVICE_CFG& cfg, const std::vector<NETIF_ENTRY>& adapters, bool hasResources,
                                     QWidget* parent)
    : QDialog(parent), adapters_(adapters)
{
	setObjectName("DeviceWin");
	setWindowTitle(tr("Edit Device"));
	setSizeGripEnabled(true);

	QFormLayout* form = new QFormLayout;
	BuildAddressRows(form, cfg);
	BuildSecurityRows(form, cfg);
	QHBoxLayout* open = BuildOpenButtons(hasResources);
	QDialogButtonBox* buttons = BuildButtons();

	// The fields were made without a parent; they become children of the dialog, and are deleted
	// with it, once their layouts join this one.
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(form);
	box->addLayout(open);
	box->addStretch(1);
	box->addWidget(buttons);

	// Called once by hand, because the address was put in before the signal was connected and so
	// the opening text reports no change.
	IpRule();
	connect(ipAdr_, &QLineEdit::textChanged, this, &WithDeviceEditWin::IpRule);
	resize(sizeHint().expandedTo(QSize(320, 0)));
}

void WithDeviceEditWin::BuildAddressRows(QFormLayout* form, const DEVICE_CFG& cfg)
{
	name_ = new QLineEdit(Q(cfg.Name));
	AddFieldRow(form, "NameLabel", tr("Name:"), name_, "Name",
	            tr("Enter a meaningful name to identify this particular device"));
	ipAdr_ = new QLineEdit(Q(cfg.IpAdr));
	AddFieldRow(form, "IpLabel", tr("IP address:"), ipAdr_, "IpAdr",
	            tr("This can be an IP address, a web site name or a host name"));
	netIf_ = new QComboBox;
	// "Any" takes entry 0, so adapter i stands at entry i + 1, and Result() subtracts the 1 again.
	// Both directions rely on adapters_ keeping the order used here.
	netIf_->addItem(tr("Any"));
	for(const NETIF_ENTRY& a : adapters_)
		netIf_->addItem(Q(a.Name));
	// A stored adapter that is gone (or disabled) shows no entry and stays stored.
	int netIf = cfg.NetIfaceNum == 0 ? 0 : -1;
	// With adapters numbered 4 and 7, a stored 7 is found at i = 1 and selects entry 2, while a
	// stored 9 leaves -1, which shows blank. The test against 0 keeps an adapter numbered 0 from
	// taking the place of "Any".
	for(size_t i = 0; i < adapters_.size(); i++)
		if(adapters_[i].Number == cfg.NetIfaceNum && cfg.NetIfaceNum != 0)
			netIf = static_cast<int>(i) + 1;
	netIf_->setCurrentIndex(netIf);
	AddFieldRow(form, "NetIfLabel", tr("Network Interface:"), netIf_, "NetIf",
	            tr("For IPv6 address if there are multiple network interfaces then select the one to use."));
	description_ = new QLineEdit(Q(cfg.Description));
	AddFieldRow(form, "DescriptionLabel", tr("Description:"), description_, "Description",
	            tr("A description of the device"));
	logging_ = new QComboBox;
	for(const char* level : kLoggingLevels)
		logging_->addItem(tr(level));
	// A level outside the table shows no entry instead of a wrong one: with five names, 0 to 4 are
	// shown and 5 gives -1. Result() then leaves the level unassigned.
	logging_->setCurrentIndex(cfg.LoggingLevel >= 0 && cfg.LoggingLevel < kLoggingLevelCount ? cfg.LoggingLevel : -1);
	AddFieldRow(form, "LoggingLevelLabel", tr("Logging level:"), logging_, "LoggingLevel",
	            tr("Sets the level of logging messages produced for this device."));
	period_ = new QComboBox;
	// The entry chosen at opening is remembered so that Result() can tell whether the user picked
	// another one.
	openingPeriod_ = DurationList(period_, cfg.PollingPeriod, false, false);
	AddFieldRow(form, "PollingPeriodLabel", tr("Polling period:"), period_, "PollingPeriod",
	            tr("Enters the frequency to poll the device to determine it is still accessable."));
	timeout_ = CountField(kLeastRespTimeout, cfg.RespTimeout);
	AddFieldRow(form, "ResponseTimeoutLabel", tr("Response timout:"), timeout_, "ResponseTimeout",
	            tr("Maximum time in seconds that a device must respond to a request message."));
	retries_ = CountField(kLeastRetryCnt, cfg.RetryCnt);
	AddFieldRow(form, "RetryCountLabel", tr("RetryCount:"), retries_, "RetryCount",
	            tr("This is the number of times that a request message to the device will be sent without getting a "
	               "response before giving up"));
}

void WithDeviceEditWin::BuildSecurityRows(QFormLayout* form, const DEVICE_CFG& cfg)
{
	tls_ = new QCheckBox(tr("Use TLS"));
	tls_->setObjectName("Tls");
	tls_->setChecked(cfg.Tls);
	form->addRow(tls_);
	pskKey_ = new QLineEdit(Q(cfg.PskKey));
	// A secret: never shown as typed.
	pskKey_->setEchoMode(QLineEdit::Password);
	// The field is empty in this case just as for a device without a key, so the placeholder is
	// what tells the user that a key is stored.
	if(cfg.PskKey.empty() && !cfg.PskKeyUnread.empty()) {
		pskKey_->setPlaceholderText(tr("Unreadable: enter it again"));
		pskKey_->setToolTip(tr("The stored key could not be read (the secret key file was lost or changed). "
		                       "It is kept in the configuration as it was until a key is entered here."));
	}
	AddFieldRow(form, "PskKeyLabel", tr("Key:"), pskKey_, "PskKey", {});
	pskId_ = new QLineEdit(Q(cfg.PskId));
	AddFieldRow(form, "PskIdLabel", tr("Id:"), pskId_, "PskId", {});
	useIpso_ = new QCheckBox(tr("Use IPSO identifiers"));
	useIpso_->setObjectName("UseIpso");
	useIpso_->setToolTip(tr("IPSO uses standard number identifiers. Disable it if it interferes."));
	useIpso_->setChecked(cfg.UseIpso);
	form->addRow(useIpso_);
}

QHBoxLayout* WithDeviceEditWin::BuildOpenButtons(bool hasResources)
{
	QPushButton* query = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Query12), tr("Query.."), this);
	query->setObjectName("Query");
	QPushButton* ctrls = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Eye12), tr("Controls.."), this);
	ctrls->setObjectName("Ctrls");
	// Push buttons in a dialog are auto-default, so with the focus on one of these the Enter key
	// would press it instead of the default button.
	for(QPushButton* b : {query, ctrls})
		b->setAutoDefault(false);
	// Without resources neither button is connected; Query.. stays in view and Controls.. is
	// hidden. Otherwise each click is passed straight on as the dialog's own signal.
	if(hasResources) {
		connect(query, &QPushButton::clicked, this, &WithDeviceEditWin::QueryRequested);
		connect(ctrls, &QPushButton::clicked, this, &WithDeviceEditWin::CtrlsRequested);
	}
	else
		ctrls->hide();
	QHBoxLayout* open = new QHBoxLayout;
	open->addWidget(query);
	open->addWidget(ctrls);
	open->addStretch(1);
	return open;
}

QDialogButtonBox* WithDeviceEditWin::BuildButtons()
{
	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* ok = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	ok->setObjectName("ok");
	ok->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	// Help stays without an action here.
	buttons->addButton(tr("Help.."), QDialogButtonBox::HelpRole)->setObjectName("Help");
	// The button leads to Enter(), and the box's accepted signal is left unconnected, so the
	// dialog cannot close as accepted before the check has run.
	connect(ok, &QPushButton::clicked, this, &WithDeviceEditWin::Enter);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	return buttons;
}

// Only reads the widgets, so it can be called while the dialog is open, as Enter() does for the
// check, and again by the caller after it was accepted. Texts are handed over as typed, without
// trimming.
DEVICE_INPUT WithDeviceEditWin::Result() const
{
	DEVICE_INPUT in;
	in.Name = name_->text().toStdString();
	in.IpAdr = ipAdr_->text().toStdString();
	in.Description = description_->text().toStdString();
	// Entry 0 is "Any" and gives 0; entry 2 gives the number of adapters_[1]. With -1, a stored
	// adapter not in the list, the number is left unassigned, so the caller can keep the stored
	// one.
	const int netIf = netIf_->currentIndex();
	if(netIf == 0)
		in.NetIfaceNum = 0;
	else if(netIf > 0 && netIf <= static_cast<int>(adapters_.size()))
		in.NetIfaceNum = adapters_[static_cast<size_t>(netIf - 1)].Number;
	if(logging_->currentIndex() >= 0)
		in.LoggingLevel = logging_->currentIndex();
	// The entry shown at opening may stand for other seconds than the stored ones.
	if(period_->currentIndex() != openingPeriod_)
		in.PollingPeriod = DurationListSeconds(period_);
	// An emptied field gives no value rather than 0, which lets the check tell the two apart.
	in.RespTimeout = CountOf(timeout_);
	in.RetryCnt = CountOf(retries_);
	in.Tls = tls_->isChecked();
	in.PskKey = pskKey_->text().toStdString();
	in.PskId = pskId_->text().toStdString();
	in.UseIpso = useIpso_->isChecked();
	return in;
}

// Looks only for a colon, which an IPv6 address contains and an IPv4 address or plain host name
// does not; the text is not parsed. Disabling the list keeps its selection, and Result() still
// reports it.
void WithDeviceEditWin::IpRule()
{
	// The adapter matters only for an IPv6 address.
	netIf_->setEnabled(ipAdr_->text().contains(':'));
}

void WithDeviceEditWin::Enter()
{
	// Without a check set through SetCheck() every input is accepted. When the check returns an
	// error, the return after the prompt skips accept(), so the fields keep what was typed.
	if(check_) {
		if(const std::optional<DEVICE_INPUT_ERROR> error = check_(Result())) {
			Prompt(this, kPromptClose, Q(error->Title), Q(error->Text));
			return;
		}
	}
	accept();
}
