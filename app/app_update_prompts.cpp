// The main window's side of the update checker: its set-up and the two completion
// handlers that show what a check or a download found.

#include "app/app.h"

#include <QStandardPaths>

#include "ui/common/prompt.h"

namespace {

// The checker's messages mark paragraphs with "&"; the prompt shows plain text.
QString PromptText(const std::string& message)
{
	return QString::fromStdString(message).replace('&', '\n');
}

} // namespace

void APP::SetupUpdate()
{
	// The server is chosen at build time (FERROWICK_UPDATE_SERVER); installers are saved
	// in the user's download folder.
	std::string downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
	update.Init(FERROWICK_UPDATE_SERVER, 1, 4, 'F', "LinuxOS", downloads);
	update.WhenCheckDone = [this] { UpdateCheckDone(); };
	update.WhenDownloadDone = [this] { DownloadDone(); };
}

void APP::UpdateCheckDone()
{
	if(update.CheckMessage.empty())
		return;
	QString text = PromptText(update.CheckMessage);
	if(!update.InstallerFile.empty()) {
		if(Prompt(this, kPromptYesNo, GetAppTitle(), text) == QMessageBox::Yes)
			update.DownloadSoftware();
	}
	else
		Prompt(this, update.CheckError ? kPromptError : kPromptInfo, GetAppTitle(), text);
}

void APP::DownloadDone()
{
	Prompt(this, update.DownloadError ? kPromptError : kPromptInfo, GetAppTitle(), PromptText(update.DownloadMessage));
}
