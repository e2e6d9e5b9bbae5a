// The manual: the help window at a topic, and the export of the manual as HTML pages.

#include "app/settings_controller.h"

#include <QDir>
#include <QProgressDialog>

#include "app/app_title.h"
#include "app/services.h"
#include "manual/manual_export.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/settings/help_win.h"
#include "ui/settings/manual_source.h"

// The help window is made on the first call and reused afterwards, so later calls only change its
// topic. The topic is a bare name: "Overview" becomes kManualPrefix followed by "Overview_en-us".
// Raising and activating bring forward a window that is already open behind others.
void SETTINGS_CONTROLLER::ShowManual(const std::string& topic)
{
	if(!helpWin) {
		helpWin = new HelpWin(TheManual(), window_);
		helpWin->setWindowTitle(tr("Help"));
		helpWin->SetManualName(tr("%1 manual").arg(GetAppTitle()));
	}
	helpWin->ShowTopic(kManualPrefix + topic + "_en-us");
	helpWin->show();
	helpWin->raise();
	helpWin->activateWindow();
}

void SETTINGS_CONTROLLER::CreateHtmlManual()
{
	FILE_CHOICE choice;
	choice.title = tr("Choose Folder to Save Manual");
	choice.folder = QDir::homePath();
	choice.chooseFolder = true;
	std::optional<QString> folder = ChooseFile(window_, choice);
	if(!folder)
		return;
	// The null cancel text leaves the dialog without a cancel button, and the zero minimum
	// duration shows it at once. The range has one step, so the final setValue(1) reaches the
	// maximum and hides the dialog before any error prompt.
	QProgressDialog progress(tr("Generating HTML manual"), QString(), 0, 1, window_);
	progress.setWindowModality(Qt::WindowModal);
	progress.setMinimumDuration(0);
	progress.setValue(0);
	const bool written = ExportHtmlManual(TheManual(), folder->toStdString(), kManualPrefix, "Overview_en-us",
	                                      GetAppTitle().toStdString());
	progress.setValue(1);
	if(!written)
		services_.ShowPrompt(kPromptError, GetAppTitle().toStdString(),
		                     tr("The manual could not be written completely into %1.").arg(*folder).toStdString());
}
