/*
 * Collects a group, a command word and its duration or level. A change of group, command or level
 * runs ApplyRules, which reads the widgets through Result and enables duration, level and Enter to
 * match. The signals are connected after the lists are filled, because filling them already
 * changes the current index.
 */
#include "ui/devices/with_actuate_group_win.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/common/duration_list.h"
#include "ui/common/number_field.h"
#include "ui/devices/actuate_rows.h"

WithActuateGroupWin::WithActuateGroupWin(const std::vector<std::string>& groups, QWidget* parent) : QDialog(parent)
{
	setObjectName("ActuateGroupWin");
	setWindowTitle(tr("Actuate Device Control Group"));
	setSizeGripEnabled(true);

	QGridLayout* grid = new QGridLayout;
	QLabel* groupLabel = new QLabel(tr("Group"), this);
	groupLabel->setObjectName("GrpLabel");
	grid->addWidget(groupLabel, 0, 0);
	group_ = new QComboBox(this);
	group_->setObjectName("Grp");
	// Group names come from users; list entries are plain text.
	for(const std::string& group : groups)
		group_->addItem(QString::fromStdString(group), QString::fromStdString(group));
	// Adding the first group made it current; clearing that means a group has to be picked on
	// purpose.
	group_->setCurrentIndex(-1);
	groupLabel->setBuddy(group_);
	grid->addWidget(group_, 0, 1);
	// Row 0 holds the group, so the shared rows go to 1 to 3, without colons like the "Group"
	// label.
	const ACTUATE_ROWS rows =
	    AddActuateRows(this, grid, 1, kGroupCommands, static_cast<int>(std::size(kGroupCommands)), 0, false);
	command_ = rows.Command;
	duration_ = rows.Duration;
	level_ = rows.Level;

	ok_ = FinishActuateLayout(this, grid);

	connect(group_, &QComboBox::currentIndexChanged, this, &WithActuateGroupWin::ApplyRules);
	connect(command_, &QComboBox::currentIndexChanged, this, &WithActuateGroupWin::ApplyRules);
	connect(level_, &NUMBER_FIELD::ValueChanged, this, &WithActuateGroupWin::ApplyRules);
	ApplyRules();
	resize(sizeHint().expandedTo(QSize(300, 0)));
}

ACTUATE_CHOICE WithActuateGroupWin::Result() const
{
	ACTUATE_CHOICE choice;
	choice.Group = Group().toStdString();
	choice.Command = Command().toStdString();
	choice.Level = level_->Value();
	choice.Duration = DurationListSeconds(duration_);
	return choice;
}

QString WithActuateGroupWin::Group() const
{
	return group_->currentIndex() < 0 ? QString() : group_->currentData().toString();
}

void WithActuateGroupWin::SetGroup(const QString& group)
{
	// An unknown name clears the selection. When the index changes, its signal runs ApplyRules, so
	// no call is needed here.
	group_->setCurrentIndex(group_->findData(group));
}

QString WithActuateGroupWin::Command() const
{
	return ChosenWord(command_);
}

void WithActuateGroupWin::SetCommand(const QString& command)
{
	ChooseWord(command_, command);
}

void WithActuateGroupWin::ApplyRules()
{
	const ACTUATE_CHOICE choice = Result();
	// There is no raw mode here, hence the false, and the command list is left enabled throughout.
	const ACTUATE_FIELDS fields = ActuateFields(choice.Command, false);
	duration_->setEnabled(fields.Duration);
	level_->setEnabled(fields.Level);
	ok_->setEnabled(ReadyToSend(choice, true));
}
