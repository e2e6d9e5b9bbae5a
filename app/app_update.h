#pragma once

// APP_UPDATE: asks the update server whether a newer version or revision of this program
// exists for its product and operating system, offers it and, when the user accepts,
// downloads the installer into the download folder. The installer is only saved, never
// run: the user installs it by hand.
//
// The query and the download each run on a worker thread of their own, one of each kind
// at a time. A worker touches none of the fields below and no Qt object: it posts its
// outcome to a hand-off that this checker owns, whose descriptor a socket notifier
// watches on the GUI thread; the outcome is handled there. The destructor cancels running
// workers and joins them, and an outcome not handled by then goes with the hand-off, so a
// checker (and the window holding it) that has gone away never receives a stale result.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/core/handoff.h"
#include "app/core/update_settings.h"
#include "app/core/update_catalogue.h"
#include "base/clock.h"
#include "net/http_client.h"

class QObject;
class QTimer;

class APP_UPDATE {
public:
	// Seconds between two queries of the timed check, and the period of its timer.
	static constexpr std::int64_t kAutoCheckSeconds = 86400;
	static constexpr int kAutoCheckTimerMs = 86400;

	// `settings` the stored settings the checker reads and keeps up to date.
	explicit APP_UPDATE(UPDATE_SETTINGS& settings, CLOCK& clock = SystemClock());
	~APP_UPDATE();
	APP_UPDATE(const APP_UPDATE&) = delete;
	APP_UPDATE& operator=(const APP_UPDATE&) = delete;

	UPDATE_SETTINGS& settings;

	// Init: the server's base address ("https://host" or a bare host, which means http;
	// empty: none),
	// the running program's identity, and the folder installers are saved in.
	void Init(const std::string& serverAddress, int version, int revision, char productId, const std::string& osName,
	          const std::string& downloadFolder);

	// CheckForUpdates: starts a query on a worker; ignored while one runs. `manual`: the
	// user asked, so "latest" and failures are shown too.
	void CheckForUpdates(bool manual);
	// AutoCheckForUpdates: the timed check. Queries when enabled and a day has passed
	// since the last query, then arms itself again in kAutoCheckTimerMs.
	void AutoCheckForUpdates();
	// DownloadSoftware: fetches InstallerFile on a worker; ignored while one runs.
	void DownloadSoftware();

	bool IsChecking() const { return checking_; }
	bool IsDownloading() const { return downloading_; }
	bool AutoCheckArmed() const;
	// False in a build without an update server: then no check ever sends a request.
	bool HasServer() const { return !server_.empty(); }

	// The address of the catalogue query.
	std::string QueryUrl() const;

	// The outcome of the last check and download, valid in their handlers ("&" starts a
	// new paragraph).
	std::string InstallerFile, CheckMessage, DownloadMessage;
	bool CheckError = false, DownloadError = false, ManualCheck = false;

	// Called on the GUI thread when a check found an offer or was asked for by the user,
	// and when a download ended. The flag of the worker's kind is cleared after they return.
	std::function<void()> WhenCheckDone, WhenDownloadDone;

	// Limits of the two requests; tests shorten them.
	HTTP_OPTIONS checkOptions, downloadOptions;

	// SaveDownload: stores a downloaded installer as `name` in `folder` (a temporary file
	// renamed when complete); the message and error flag the user is shown.
	static UPDATE_OFFER SaveDownload(const std::string& content, const std::string& folder, const std::string& name);

private:
	struct CHECK_OUTCOME;
	void CheckThread();
	void DownloadThread(std::string url, std::string name);
	void CheckFinished(const CHECK_OUTCOME& outcome);
	void DownloadFinished(const UPDATE_OFFER& outcome);
	void Join();

	CLOCK& clock_;
	std::string server_, os_, downloadFolder_;
	int version_ = 0, revision_ = 0;
	char productId_ = 0;
	bool checking_ = false, downloading_ = false;
	std::atomic<bool> cancel_{false};
	HANDOFF handoff_;                  // the workers' outcomes, handled on the GUI thread
	std::unique_ptr<QObject> context_; // owns the timer and the notifier of handoff_; gone before it
	QTimer* autoTimer_ = nullptr;      // owned by context_
	std::thread checkThread_, downloadThread_;
};
