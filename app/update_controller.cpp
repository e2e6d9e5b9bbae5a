// The update checker's side that the user sees: its set-up for this build, the Help menu's
// check and the two completion handlers that show what a check or a download found.

#include "app/update_controller.h"

#include <QMessageBox>
#include <QStandardPaths>
#include <algorithm>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "app/services.h"
#include "ui/common/prompt.h"

namespace {

// The checker's messages mark paragraphs with "&"; the prompt shows plain text.
std::string PromptText(std::string message)
{
	std::replace(message.begin(), message.end(), '&', '\n');
	return message;
}

} // namespace

UPDATE_CONTROLLER::UPDATE_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, CLOCK& clock)
    : update(doc.update, clock), services_(services)
{
	// The server is chosen at build time (FERROWICK_UPDATE_SERVER); installers are saved
	// in the user's download folder.
	std::string downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
	update.Init(FERROWICK_UPDATE_SERVER, 1, 4, 'F', "LinuxOS", downloads);
	update.WhenCheckDone = [this] { UpdateCheckDone(); };
	update.WhenDownloadDone = [this] { DownloadDone(); };
}

void UPDATE_CONTROLLER::CheckForUpdates()
{
	if(update.HasServer())
		update.CheckForUpdates(true);
	else
		services_.ShowPrompt(kPromptInfo, GetAppTitle().toStdString(),
		                     tr("This build has no update server.").toStdString());
}

void UPDATE_CONTROLLER::UpdateCheckDone()
{
	if(update.CheckMessage.empty())
		return;
	const std::string title = GetAppTitle().toStdString();
	const std::string text = PromptText(update.CheckMessage);
	if(!update.InstallerFile.empty()) {
		if(services_.ShowPrompt(kPromptYesNo, title, text) == QMessageBox::Yes)
			update.DownloadSoftware();
	}
	else
		services_.ShowPrompt(update.CheckError ? kPromptError : kPromptInfo, title, text);
}

void UPDATE_CONTROLLER::DownloadDone()
{
	services_.ShowPrompt(update.DownloadError ? kPromptError : kPromptInfo, GetAppTitle().toStdString(),
	                     PromptText(update.DownloadMessage));
}
