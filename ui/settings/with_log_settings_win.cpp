/*
 * Offers four saving periods as radio buttons whose ids in the button group are the period values
 * themselves. SetPeriod() and Period() therefore work straight on the group with no table between
 * them, and Result() only wraps the chosen id. The group also makes the choice exclusive.
 */
#include "ui/settings/with_log_settings_win.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

WithLogSettingsWin::WithLogSettingsWin(const LOG_SETTINGS& settings, QWidget* parent) : QDialog(parent)
{
	setObjectName("LogSettingsWin");
	setWindowTitle(tr("Log Settings"));
	setSizeGripEnabled(true);
	QGroupBox* group = new QGroupBox(tr("Time to Save Log"), this);
	group->setObjectName("TimeToSaveLog");
	QVBoxLayout* choices = new QVBoxLayout(group);
	saveTime_ = new QButtonGroup(this);
	saveTime_->setObjectName("SaveTime");
	// The position is the stored value: Daily is 0, Weekly 1, Monthly 2 and Yearly 3. Reordering
	// the entries would change the meaning of saved settings.
	const char* const names[] = {QT_TR_NOOP("Daily"), QT_TR_NOOP("Weekly"), QT_TR_NOOP("Monthly"),
	                             QT_TR_NOOP("Yearly")};
	for(int i = 0; i < 4; i++) {
		QRadioButton* option = new QRadioButton(tr(names[i]), group);
		// The untranslated word is the object name, so it stays the same in every language.
		option->setObjectName(names[i]);
		// The id is given explicitly because QButtonGroup would otherwise assign negative ids of
		// its own.
		saveTime_->addButton(option, i);
		choices->addWidget(option);
	}
	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* enter = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	enter->setObjectName("Enter");
	enter->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("Cancel");
	buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole)->setObjectName("Help");
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { emit HelpRequested("Logs"); });
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(group);
	box->addWidget(buttons);
	// Needs the buttons to be in the group already, as it looks them up by id.
	SetPeriod(settings.Period);
}

LOG_SETTINGS WithLogSettingsWin::Result() const
{
	LOG_SETTINGS result;
	result.Period = Period();
	return result;
}

// The group reports -1 when no button is checked.
int WithLogSettingsWin::Period() const
{
	return saveTime_->checkedId();
}

// A value without a button, such as 4, leaves the present choice as it is. Checking a valid one
// unchecks the previous one through the group.
void WithLogSettingsWin::SetPeriod(int period)
{
	if(QAbstractButton* option = saveTime_->button(period))
		option->setChecked(true);
}
