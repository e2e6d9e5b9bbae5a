/*
 * Edits two tray options over a private copy of the application settings. The radio button ids are
 * the values of SystemTrayUse, so a stored value selects its button directly and the checked id is
 * written back unchanged. Result() returns the copy with these options replaced, leaving the other
 * settings as they were.
 */
#include "ui/settings/with_sys_tray_settings_win.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

WithSysTraySettingsWin::WithSysTraySettingsWin(const APP_CFG& cfg, QWidget* parent) : QDialog(parent), cfg_(cfg)
{
	setObjectName("SysTraySettingsWin");
	setWindowTitle(tr("System Trays Settings"));
	setSizeGripEnabled(true);
	QGroupBox* group = new QGroupBox(tr("Use system tray"), this);
	group->setObjectName("SysTrayLb");
	QVBoxLayout* choices = new QVBoxLayout(group);
	sysTray_ = new QButtonGroup(this);
	sysTray_->setObjectName("SysTray");
	// The position is the stored value: 0 is no tray, 1 minimizes to it and 2 closes to it.
	const char* const texts[] = {QT_TR_NOOP("Do not use system tray"), QT_TR_NOOP("Minimize to system tray"),
	                             QT_TR_NOOP("Close to system tray")};
	for(int i = 0; i < 3; i++) {
		QRadioButton* choice = new QRadioButton(tr(texts[i]), group);
		choice->setObjectName(QString("SysTray%1").arg(i));
		// The explicit id ties the button to its value; ids assigned by the group itself would be
		// negative.
		sysTray_->addButton(choice, i);
		choices->addWidget(choice);
	}
	// A stored value outside 0 to 2 has no button, and the dialog then opens with none checked.
	if(QAbstractButton* chosen = sysTray_->button(cfg.SystemTrayUse))
		chosen->setChecked(true);
	// It sits in the same box as the radio buttons but is not in the button group, so it can be
	// set independently of them.
	singleClick_ = new QCheckBox(tr("Single click to show application"), group);
	singleClick_->setObjectName("SysTraySingleClick");
	singleClick_->setChecked(cfg.SysTraySingleClick);
	choices->addWidget(singleClick_);

	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* ok = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	ok->setObjectName("ok");
	ok->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(group);
	box->addStretch(1);
	box->addWidget(buttons);
}

APP_CFG WithSysTraySettingsWin::Result() const
{
	APP_CFG result = cfg_;
	// The id is -1 while nothing is chosen, and the original value is then kept: a stored 7 that
	// matched no button comes back as 7, not -1.
	if(sysTray_->checkedId() >= 0)
		result.SystemTrayUse = sysTray_->checkedId();
	result.SysTraySingleClick = singleClick_->isChecked();
	return result;
}
