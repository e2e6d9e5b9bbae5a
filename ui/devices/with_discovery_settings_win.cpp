/*
 * Edits the general discovery settings and shows the adapter entries above a row of buttons. The
 * list and its buttons come from the LIST_ROWS base, while the check boxes and the spin box are
 * filled once from the configuration and read back through the getters. The configuration itself
 * is not written here. Clicks and cursor moves leave as signals, and the caller answers through
 * SetRows, AppendRow and EnableButtons.
 */
#include "ui/devices/with_discovery_settings_win.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "devices/discovery.h"
#include "ui/common/image_list.h"
#include "ui/common/win_placement.h"
#include "ui/common/note_label.h"

// QDialog is the first base, so it is complete when the LIST_MANAGER is built with this dialog as
// its parent. Swapping the two bases in the class would break that.
WithDiscoverySettingsWin::WithDiscoverySettingsWin(bool settingsForm, const DISCOVERY_CFG& cfg, QWidget* parent)
    : QDialog(parent),
      LIST_ROWS(new LIST_MANAGER({tr("Network Interface"), tr("Background"), tr("Description")}, this)),
      autoAdd_(new QCheckBox(tr("Auto add devices"), this)),
      useAll_(new QCheckBox(tr("Use all available network interfaces"), this)), pollSecs_(new QSpinBox(this))
{
	setObjectName("DiscoverySettingsWin");
	setWindowTitle(settingsForm ? tr("Background Discovery Settings") : tr("Networks Being Scanned"));
	setSizeGripEnabled(true);

	QLabel* note = NoteLabel(tr("This is a list of network interfaces that are listening for IoT devices to respond "
	                            "to a discovery query. If enabled they constantly check for new IoT device in the "
	                            "back ground."),
	                         this);
	QHBoxLayout* settings = BuildSettings(cfg);
	BuildButtons(settingsForm);
	// Disabled controls still hold the configured values, so AutoAddDevices and PollSecs return
	// them unchanged in this form too.
	if(!settingsForm) {
		autoAdd_->setEnabled(false);
		pollSecs_->setEnabled(false);
	}
	// Connected after BuildSettings has ticked the box, so loading the configuration does not emit
	// UseAllToggled.
	connect(useAll_, &QCheckBox::toggled, this, &WithDiscoverySettingsWin::UseAllToggled);
	connect(List(), &QTreeWidget::currentItemChanged, this, &WithDiscoverySettingsWin::CursorMoved);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(note);
	box->addWidget(List(), 1);
	box->addLayout(settings);
	box->addWidget(rows_);
	FitColumns(List());
	// The opening size is at least 840 by 448, and larger where the layout asks for more.
	resize(sizeHint().expandedTo(QSize(420 * 2, 224 * 2)));
}

// Fills the controls from the configuration and returns their layout, which has no owner until the
// constructor adds it to the main box.
QHBoxLayout* WithDiscoverySettingsWin::BuildSettings(const DISCOVERY_CFG& cfg)
{
	autoAdd_->setObjectName("AutoAddDevices");
	autoAdd_->setChecked(cfg.AutoAddDevices);
	autoAdd_->setToolTip(tr("When ticked this will automatically add new devices that are discovered into the list "
	                        "of device. Otherwise the device will have to be manually added from the Manage Device "
	                        "dialog."));
	useAll_->setObjectName("UseAll");
	useAll_->setChecked(cfg.UseAllNetInterfaces);
	QLabel* pollLabel = new QLabel(tr("Polling seconds:"), this);
	pollLabel->setObjectName("PollingSecsLabel");
	pollSecs_->setObjectName("PollSecs");
	// The range has to come before the value, because a spin box starts with 0 to 99 and would cut
	// a stored 300 down to 99. With this range a stored 0 shows as 1, and PollSecs then returns 1.
	pollSecs_->setRange(1, std::numeric_limits<int>::max());
	pollSecs_->setValue(cfg.PollSecs);
	pollSecs_->setToolTip(tr("The time period in seconds to poll to discover new devices"));

	QHBoxLayout* settings = new QHBoxLayout;
	settings->addWidget(autoAdd_);
	settings->addWidget(useAll_);
	settings->addStretch(1);
	settings->addWidget(pollLabel);
	settings->addWidget(pollSecs_);
	return settings;
}

// Sets add_, change_ and remove_, which EnableButtons uses without a check, so the constructor has
// to call this before anyone can call that.
void WithDiscoverySettingsWin::BuildButtons(bool settingsForm)
{
	add_ = rows_->AddButton("Add", tr("Add.."), IMAGECLASS::Plus, tr("Add a network adapter from list"),
	                        [this] { emit AddRequested(); });
	change_ = rows_->AddEditButton(tr("Change.."), tr("Change network adapter  device auto discovery settings. "),
	                               [this] { emit ChangeRequested(); });
	remove_ = rows_->AddRemoveButton(tr("Remove.."), tr("Remove network adapter from device auto discovery. "),
	                                 [this] { emit RemoveRequested(); });
	QPushButton* poll = rows_->AddButton("Poll", tr("Poll Now"), -1, {}, [this] { emit PollRequested(); });
	poll->setEnabled(settingsForm);
	const QString helpTopic = settingsForm ? "BackgroundDiscoverySettings" : "NetworksBeingScanned";
	// The topic is captured by value because the click comes long after this method has returned.
	rows_->Finish(true, [this, helpTopic] { emit HelpRequested(helpTopic); });
}

bool WithDiscoverySettingsWin::AutoAddDevices() const
{
	return autoAdd_->isChecked();
}

bool WithDiscoverySettingsWin::UseAllNetInterfaces() const
{
	return useAll_->isChecked();
}

int WithDiscoverySettingsWin::PollSecs() const
{
	return pollSecs_->value();
}

void WithDiscoverySettingsWin::SetRows(const std::vector<DISCOVER_NET>& entries)
{
	// Clearing deletes the items along with the cursor and the selection, so item pointers kept
	// from before are no longer valid.
	List()->clear();
	for(const DISCOVER_NET& entry : entries)
		AppendRow(entry);
}

void WithDiscoverySettingsWin::AppendRow(const DISCOVER_NET& entry)
{
	// The tree takes ownership of the new item and puts it last, which keeps row i at entry i as
	// long as the caller appends in entry order. Without background use the second cell stays
	// empty.
	new QTreeWidgetItem(List(), {QString::fromStdString(entry.Name), entry.BackGnd ? tr("Enabled") : QString(),
	                             QString::fromStdString(entry.Description)});
}

void WithDiscoverySettingsWin::EnableButtons(bool add, bool change, bool remove)
{
	add_->setEnabled(add);
	change_->setEnabled(change);
	remove_->setEnabled(remove);
}
