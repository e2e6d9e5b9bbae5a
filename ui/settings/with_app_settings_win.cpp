/*
 * Edits a few options of the application settings on top of a private copy of the whole set. The
 * constructor sets the check boxes from the given settings, and Result() lays their states over
 * the copy. The update option may have no check box at all, and a null pointer marks that case for
 * both the layout and the result.
 */
#include "ui/settings/with_app_settings_win.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/image_list.h"

namespace {

// The parent owns the returned check box. The object name is a fixed identifier, kept apart from
// the translated text.
QCheckBox* Option(QWidget* parent, const QString& text, const char* name, bool checked)
{
	QCheckBox* option = new QCheckBox(text, parent);
	option->setObjectName(name);
	option->setChecked(checked);
	return option;
}

} // namespace

WithAppSettingsWin::WithAppSettingsWin(const APP_CFG& cfg, bool updateServer, QWidget* parent)
    : QDialog(parent), cfg_(cfg)
{
	setObjectName("AppSettingsWin");
	setWindowTitle(tr("Application Settings"));
	setSizeGripEnabled(true);
	showIp_ = Option(this, tr("Show IP address in device name"), "ShowIp", cfg.ShowDevIp);
	showNode_ = Option(this, tr("Show node in control name"), "ShowNode", cfg.ShowDevCtrlNode);
	// Null when the option is not offered, so each later use has to test the pointer first.
	checkUpdates_ = updateServer ? Option(this, tr("Check for Updates"), "CheckUpdates", cfg.CheckUpdates) : nullptr;

	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* ok = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	ok->setObjectName("ok");
	// Makes the Enter key confirm the dialog.
	ok->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	QPushButton* help = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
	help->setObjectName("Help");
	help->setIcon(IMAGECLASS::Icon(IMAGECLASS::Help12));
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	// The help role closes nothing: the dialog stays open while the topic is asked for.
	connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { emit HelpRequested("AppSettings"); });

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(showIp_);
	box->addWidget(showNode_);
	if(checkUpdates_)
		box->addWidget(checkUpdates_);
	box->addStretch(1);
	box->addWidget(buttons);
}

// Starting from the copy carries over the settings this dialog doesn't show. A missing update
// check box likewise leaves CheckUpdates as it was given.
APP_CFG WithAppSettingsWin::Result() const
{
	APP_CFG result = cfg_;
	result.ShowDevIp = showIp_->isChecked();
	result.ShowDevCtrlNode = showNode_->isChecked();
	if(checkUpdates_)
		result.CheckUpdates = checkUpdates_->isChecked();
	return result;
}
