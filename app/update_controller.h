#pragma once

// UPDATE_CONTROLLER: the update checker as the user meets it: the check the Help menu asks
// for, the timed check, the offer of a newer version and the download of its installer,
// each told in a prompt through the services. Implemented in update_controller.cpp.

#include <QObject>

#include "app/app_update.h"

class APP_DOC;
class APP_SERVICES;
class CLOCK;

class UPDATE_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// The checker keeps the document's update settings; it asks the server this build was
	// made for and saves installers in the user's download folder.
	UPDATE_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, CLOCK& clock);

	APP_UPDATE update;

	// "Check for Updates..": a check whose outcome is always shown; a build without an
	// update server says so instead.
	void CheckForUpdates();

	// The handlers of a finished check (an offer, asked to be fetched, or what the user's
	// check found) and of a finished download.
	void UpdateCheckDone();
	void DownloadDone();

private:
	APP_SERVICES& services_;
};
