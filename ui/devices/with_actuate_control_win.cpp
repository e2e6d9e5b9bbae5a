/*
 * Lets the user compose one command for one control and keeps the fields in step with each other.
 * The constructor fills the widgets from the settings, selects the proposed command and only then
 * connects the signals, so ApplyRules first runs on a complete dialog. After that a change of
 * command, raw mode, level or format makes ApplyRules read the widgets through Result and enable
 * the fields and Enter to match.
 */
#include "ui/devices/with_actuate_control_win.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/common/duration_list.h"
#include "ui/common/number_field.h"
#include "ui/devices/actuate_rows.h"

WithActuateControlWin::WithActuateControlWin(const ACTUATE_SETTINGS& settings, QWidget* parent) : QDialog(parent)
{
	setObjectName("ActuateControlWin");
	// Window titles are plain text: a name from a user shows as it is.
	setWindowTitle(tr("Actuate Device Control %1").arg(QString::fromStdString(settings.ControlName)));
	setSizeGripEnabled(true);

	QGridLayout* grid = new QGridLayout;
	// The shared rows take grid rows 0 to 2, so the raw fields below start at row 3; one more
	// shared row would mean renumbering them.
	const ACTUATE_ROWS rows = AddActuateRows(
	    this, grid, 0, kActuateCommands, static_cast<int>(std::size(kActuateCommands)), settings.LastCmdDuration, true);
	command_ = rows.Command;
	duration_ = rows.Duration;
	level_ = rows.Level;

	useRaw_ = new QCheckBox(tr("Raw Command"), this);
	useRaw_->setObjectName("UseRawCmd");
	useRaw_->setToolTip(tr("Enables raw commands to be sent"));
	useRaw_->setChecked(settings.LastUseRawCmd);
	grid->addWidget(useRaw_, 3, 0, 1, 2);
	rawCmd_ = new QLineEdit(QString::fromStdString(settings.LastRawCmd), this);
	rawCmd_->setObjectName("RawCmd");
	rawCmd_->setToolTip(tr("Enter full command to send"));
	grid->addWidget(rawCmd_, 4, 0, 1, 2);
	QLabel* formatLabel = new QLabel(tr("Format type:"), this);
	formatLabel->setObjectName("FormatLabel");
	grid->addWidget(formatLabel, 5, 0);
	rawFormat_ = new QComboBox(this);
	rawFormat_->setObjectName("RawFmtType");
	for(const RAW_FORMAT& format : kRawFormats)
		rawFormat_->addItem(tr(format.Label), format.Key);
	// A key the list lacks gives index -1, no selection, which Result reports as
	// kRawFormatDefault.
	rawFormat_->setCurrentIndex(rawFormat_->findData(RawFormatKey(settings.LastRawCmdFmtType)));
	formatLabel->setBuddy(rawFormat_);
	grid->addWidget(rawFormat_, 5, 1);

	ok_ = FinishActuateLayout(this, grid);

	SetCommand(QString::fromStdString(ProposedCommand(settings.ValueText)));
	connect(command_, &QComboBox::currentIndexChanged, this, &WithActuateControlWin::ApplyRules);
	connect(useRaw_, &QCheckBox::toggled, this, &WithActuateControlWin::ApplyRules);
	connect(level_, &NUMBER_FIELD::ValueChanged, this, &WithActuateControlWin::ApplyRules);
	connect(rawFormat_, &QComboBox::currentIndexChanged, this, &WithActuateControlWin::ApplyRules);
	// The selections above were made before the connections, so no signal has applied the rules to
	// them yet.
	ApplyRules();
	resize(sizeHint().expandedTo(QSize(300, 0)));
}

// Disabled fields are read as well and keep their values, so Command and UseRaw tell which of the
// others count.
ACTUATE_CHOICE WithActuateControlWin::Result() const
{
	ACTUATE_CHOICE choice;
	choice.Command = Command().toStdString();
	choice.Level = level_->Value();
	choice.Duration = DurationListSeconds(duration_);
	choice.UseRaw = useRaw_->isChecked();
	choice.RawCmd = rawCmd_->text().toStdString();
	// With nothing selected the data would convert to 0, so the default is returned by name.
	choice.RawFormat = rawFormat_->currentIndex() < 0 ? kRawFormatDefault : rawFormat_->currentData().toInt();
	return choice;
}

QString WithActuateControlWin::Command() const
{
	return ChosenWord(command_);
}

void WithActuateControlWin::SetCommand(const QString& command)
{
	ChooseWord(command_, command);
}

void WithActuateControlWin::ApplyRules()
{
	const ACTUATE_CHOICE choice = Result();
	const ACTUATE_FIELDS fields = ActuateFields(choice.Command, choice.UseRaw);
	command_->setEnabled(fields.Command);
	duration_->setEnabled(fields.Duration);
	level_->setEnabled(fields.Level);
	rawCmd_->setEnabled(fields.Raw);
	rawFormat_->setEnabled(fields.Raw);
	// The false goes with a dialog that has no group to choose; the group dialog passes true.
	ok_->setEnabled(ReadyToSend(choice, false));
}
