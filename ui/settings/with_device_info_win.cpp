/*
 * Shows a ready-made HTML report in a text browser with a single button to close it; the text can
 * be selected but not changed.
 */
#include "ui/settings/with_device_info_win.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

WithDeviceInfoWin::WithDeviceInfoWin(const QString& title, const QString& report, QWidget* parent) : QDialog(parent)
{
	setObjectName("DeviceInfoWin");
	setWindowTitle(title);
	setSizeGripEnabled(true);
	info_ = new QTextBrowser(this);
	info_->setObjectName("Info");
	// The report follows no link: nothing in it is a link, and nothing is fetched.
	info_->setOpenLinks(false);
	info_->setOpenExternalLinks(false);
	// Replaces the browser's default flags, leaving out link handling but keeping selection by
	// mouse and keyboard so that text can be copied.
	info_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
	info_->setHtml(report);

	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	// With the reject role the button ends the dialog the same way as the Escape key, and no
	// accepted result exists.
	buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	buttons->setCenterButtons(true);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(info_, 1);
	box->addWidget(buttons);
	setMinimumSize(368, 212);
	resize(552, 360);
}
