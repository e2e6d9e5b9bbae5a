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
#include "ui/devices/dialog_parts.h"

WithDiscoverySettingsWin::WithDiscoverySettingsWin(bool settingsForm, const DISCOVERY_CFG& cfg, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), autoAdd_(new QCheckBox(tr("Auto add devices"), this)),
      useAll_(new QCheckBox(tr("Use all available network interfaces"), this)), pollSecs_(new QSpinBox(this)),
      add_(new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Plus), tr("Add.."), this)),
      change_(new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Cog12), tr("Change.."), this)),
      remove_(new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Minus), tr("Remove.."), this))
{
	setObjectName("DiscoverySettingsWin");
	setWindowTitle(settingsForm ? tr("Background Discovery Settings") : tr("Networks Being Scanned"));
	setSizeGripEnabled(true);
	const QString helpTopic = settingsForm ? "BackgroundDiscoverySettings" : "NetworksBeingScanned";

	QLabel* note = NoteLabel(tr("This is a list of network interfaces that are listening for IoT devices to respond "
	                            "to a discovery query. If enabled they constantly check for new IoT device in the "
	                            "back ground."),
	                         this);

	list_->setObjectName("List");
	list_->setRootIsDecorated(false);
	list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list_->setHeaderLabels({tr("Network Interface"), tr("Background"), tr("Description")});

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
	pollSecs_->setRange(1, std::numeric_limits<int>::max());
	pollSecs_->setValue(cfg.PollSecs);
	pollSecs_->setToolTip(tr("The time period in seconds to poll to discover new devices"));

	add_->setObjectName("Add");
	add_->setToolTip(tr("Add a network adapter from list"));
	change_->setObjectName("Edit");
	change_->setToolTip(tr("Change network adapter  device auto discovery settings. "));
	remove_->setObjectName("Del");
	remove_->setToolTip(tr("Remove network adapter from device auto discovery. "));
	QPushButton* poll = new QPushButton(tr("Poll Now"), this);
	poll->setObjectName("Poll");
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setDefault(true);
	for(QPushButton* button : {add_, change_, remove_, poll, help})
		button->setAutoDefault(false);
	if(!settingsForm) {
		autoAdd_->setEnabled(false);
		pollSecs_->setEnabled(false);
		poll->setEnabled(false);
	}

	connect(useAll_, &QCheckBox::toggled, this, &WithDiscoverySettingsWin::UseAllToggled);
	connect(list_, &QTreeWidget::currentItemChanged, this, &WithDiscoverySettingsWin::CursorMoved);
	connect(add_, &QPushButton::clicked, this, &WithDiscoverySettingsWin::AddRequested);
	connect(change_, &QPushButton::clicked, this, &WithDiscoverySettingsWin::ChangeRequested);
	connect(list_, &QTreeWidget::itemDoubleClicked, this, &WithDiscoverySettingsWin::ChangeRequested);
	connect(remove_, &QPushButton::clicked, this, &WithDiscoverySettingsWin::RemoveRequested);
	connect(poll, &QPushButton::clicked, this, &WithDiscoverySettingsWin::PollRequested);
	connect(help, &QPushButton::clicked, this, [this, helpTopic] { emit HelpRequested(helpTopic); });
	connect(close, &QPushButton::clicked, this, &QDialog::reject);

	QHBoxLayout* settings = new QHBoxLayout;
	settings->addWidget(autoAdd_);
	settings->addWidget(useAll_);
	settings->addStretch(1);
	settings->addWidget(pollLabel);
	settings->addWidget(pollSecs_);
	QHBoxLayout* buttons = new QHBoxLayout;
	for(QPushButton* button : {add_, change_, remove_, poll})
		buttons->addWidget(button);
	buttons->addStretch(1);
	buttons->addWidget(help);
	buttons->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(note);
	box->addWidget(list_, 1);
	box->addLayout(settings);
	box->addLayout(buttons);
	FitColumns(list_);
	resize(sizeHint().expandedTo(QSize(420 * 2, 224 * 2)));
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

int WithDiscoverySettingsWin::RowCount() const
{
	return list_->topLevelItemCount();
}

int WithDiscoverySettingsWin::CursorRow() const
{
	return CursorRowOf(list_);
}

std::vector<int> WithDiscoverySettingsWin::SelectedRows() const
{
	return SelectedRowsOf(list_);
}

void WithDiscoverySettingsWin::SetRows(const std::vector<DISCOVER_NET>& entries)
{
	list_->clear();
	for(const DISCOVER_NET& entry : entries)
		AppendRow(entry);
}

void WithDiscoverySettingsWin::AppendRow(const DISCOVER_NET& entry)
{
	new QTreeWidgetItem(list_, {QString::fromStdString(entry.Name), entry.BackGnd ? tr("Enabled") : QString(),
	                            QString::fromStdString(entry.Description)});
}

void WithDiscoverySettingsWin::RemoveRow(int row)
{
	delete list_->takeTopLevelItem(row);
}

void WithDiscoverySettingsWin::EnableButtons(bool add, bool change, bool remove)
{
	add_->setEnabled(add);
	change_->setEnabled(change);
	remove_->setEnabled(remove);
}
