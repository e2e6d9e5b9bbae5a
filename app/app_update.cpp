/*
 * Asks an update server for a catalogue, compares it with the running version and fetches the
 * offered installer, without blocking the GUI thread. A check or download sets its busy flag,
 * starts a worker, and the worker posts a closure to the hand-off; the socket notifier then runs
 * that closure on the GUI thread, where the public result fields are filled and the handler is
 * called. Init must come before the first check, because an empty server address turns checks into
 * no-ops. The busy flags and result fields are plain members, so they are touched on the GUI
 * thread only.
 */
#include "app/app_update.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "base/atomic_file.h"
#include "base/format.h"

using namespace std::chrono_literals;

namespace {

// The catalogue is small; an installer is capped well above any real one.
constexpr size_t kMaxCatalogue = 1024 * 1024;
constexpr size_t kMaxInstaller = 256 * 1024 * 1024;

} // namespace

// Travels from worker to GUI thread behind a shared_ptr, so copying the posted closure does not
// copy the catalogue.
struct APP_UPDATE::CHECK_OUTCOME {
	UPDATE_PRODUCTS catalogue;
	bool unreachable = false; // no usable HTTP answer arrived at all
	std::string error;
};

APP_UPDATE::APP_UPDATE(UPDATE_SETTINGS& settings, CLOCK& clock)
    : settings(settings), clock_(clock), context_(std::make_unique<QObject>())
{
	checkOptions.maxBody = kMaxCatalogue;
	checkOptions.totalTimeout = 60s;
	checkOptions.cancel = &cancel_;
	downloadOptions.maxBody = kMaxInstaller;
	downloadOptions.totalTimeout = 30min;
	downloadOptions.cancel = &cancel_;
	autoTimer_ = new QTimer(context_.get());
	autoTimer_->setSingleShot(true);
	QObject::connect(autoTimer_, &QTimer::timeout, context_.get(), [this] { AutoCheckForUpdates(); });
	// The notifier reports a readable descriptor from the event loop, which is what moves the
	// outcomes over to the GUI thread.
	auto* outcomes = new QSocketNotifier(handoff_.Fd(), QSocketNotifier::Read, context_.get());
	QObject::connect(outcomes, &QSocketNotifier::activated, context_.get(), [this] { handoff_.RunPosted(); });
}

APP_UPDATE::~APP_UPDATE()
{
	// Both requests hold a pointer to this flag, so it is set before the join to cut short a
	// transfer that could otherwise run up to its 30 minute limit.
	cancel_ = true;
	Join();
}

void APP_UPDATE::Join()
{
	// A thread that was never started is not joinable, and joining it would throw.
	if(checkThread_.joinable())
		checkThread_.join();
	if(downloadThread_.joinable())
		downloadThread_.join();
}

void APP_UPDATE::Init(const std::string& serverAddress, int version, int revision, char productId,
                      const std::string& osName, const std::string& downloadFolder)
{
	server_ = serverAddress;
	version_ = version;
	revision_ = revision;
	productId_ = productId;
	os_ = osName;
	downloadFolder_ = downloadFolder;
	// The revision is padded to two digits: version 1, revision 4 gives "1.04".
	std::string agent = Format("Ferrowick/%d.%02d", version, revision);
	checkOptions.userAgent = downloadOptions.userAgent = agent;
}

std::string APP_UPDATE::QueryUrl() const
{
	// The items are separated by ";" and sent as they are, as the server expects them.
	return Format("%s/versions.json?PID=%c;OS=%s;V=%d;R=%d", server_, productId_, os_, version_, revision_);
}

bool APP_UPDATE::AutoCheckArmed() const
{
	return autoTimer_->isActive();
}

void APP_UPDATE::AutoCheckForUpdates()
{
	if(!HasServer())
		return; // a build without a server never asks, and never arms the timer
	// The timer period is in milliseconds, so this test runs about every 86 seconds while the
	// query waits a full day: a last check at 1000 allows the next from 87400 on.
	if(settings.EnableAutoCheck && clock_.UnixNow() >= settings.LastUpdateCheck + kAutoCheckSeconds)
		CheckForUpdates(false);
	autoTimer_->start(kAutoCheckTimerMs);
}

void APP_UPDATE::CheckForUpdates(bool manual)
{
	if(checking_ || !HasServer())
		return;
	// Set before the worker starts and cleared at the end of CheckFinished, so the fields reset
	// below have one writer at a time.
	checking_ = true;
	InstallerFile.clear();
	CheckMessage.clear();
	CheckError = false;
	ManualCheck = manual;
	// Stamped at the start, so a failed check also waits a day before the timed check tries again.
	settings.LastUpdateCheck = clock_.UnixNow();
	// Assigning to a thread that is still joinable would terminate the program.
	if(checkThread_.joinable())
		checkThread_.join(); // the previous worker has handed over its outcome already
	checkThread_ = std::thread([this] { CheckThread(); });
}

void APP_UPDATE::CheckThread()
{
	// Runs on the worker: reads only what does not change while checking_ is set.
	auto outcome = std::make_shared<CHECK_OUTCOME>();
	HTTP_RESULT reply = HttpGet(QueryUrl(), checkOptions);
	if(reply.Ok())
		outcome->catalogue.Parse(reply.body);
	else {
		// An answer with an error status reached the server; anything else did not.
		bool redirect = reply.status >= 300 && reply.status < 400;
		// Status 0 and redirects such as 302 count as unreachable; 404 or 500 does not.
		outcome->unreachable = reply.status == 0 || redirect;
		outcome->error = reply.error;
	}
	handoff_.Post([this, outcome] { CheckFinished(*outcome); });
}

void APP_UPDATE::CheckFinished(const CHECK_OUTCOME& outcome)
{
	if(!outcome.catalogue.Products.empty()) {
		UPDATE_OFFER offer = CompareVersions(outcome.catalogue, productId_, os_, version_, revision_);
		InstallerFile = offer.InstallerFile;
		CheckMessage = offer.Message;
		CheckError = offer.Error;
	}
	else if(outcome.unreachable && ManualCheck) {
		CheckError = true;
		CheckMessage = "Unable to reach the update server.&" + outcome.error;
	}
	// A timed check without an offer stays silent. The handler runs with checking_ still set, so a
	// timer firing while it shows a prompt cannot clear InstallerFile under it.
	if((!InstallerFile.empty() || ManualCheck) && WhenCheckDone)
		WhenCheckDone();
	checking_ = false;
}

void APP_UPDATE::DownloadSoftware()
{
	if(downloading_)
		return;
	downloading_ = true;
	DownloadMessage.clear();
	DownloadError = false;
	if(downloadThread_.joinable())
		downloadThread_.join();
	// The address and name are copied into the closure, because a later check may clear
	// InstallerFile while the download runs.
	downloadThread_ = std::thread([this, url = server_ + "/" + InstallerFile, name = InstallerFileName(InstallerFile)] {
		DownloadThread(url, name);
	});
}

void APP_UPDATE::DownloadThread(std::string url, std::string name)
{
	UPDATE_OFFER outcome;
	if(name.empty()) {
		// The catalogue named no usable file: nothing is fetched or written.
		outcome.Error = true;
		outcome.Message = "Failed to save software in Download folder.";
	}
	else {
		HTTP_RESULT reply = HttpGet(url, downloadOptions);
		// A failed request is passed on as empty content, which SaveDownload reports as a failed
		// download.
		outcome = SaveDownload(reply.Ok() ? reply.body : std::string(), downloadFolder_, name);
	}
	handoff_.Post([this, outcome] { DownloadFinished(outcome); });
}

UPDATE_OFFER APP_UPDATE::SaveDownload(const std::string& content, const std::string& folder, const std::string& name)
{
	UPDATE_OFFER outcome;
	// Failure is assumed, and only a completed save clears it. An empty folder is refused, since
	// the path would then start at the root directory.
	outcome.Error = true;
	if(content.empty())
		outcome.Message = "Failed to download software.&Try again later.";
	else if(!folder.empty() && SaveFileAtomic(folder + "/" + name, content)) {
		outcome.Error = false;
		outcome.Message = "New version of the software has been placed into the Download folder.&"
		                  "Stop this application, uninstall it and run the downloaded installer.";
	}
	else
		outcome.Message = "Failed to save software in Download folder.";
	return outcome;
}

void APP_UPDATE::DownloadFinished(const UPDATE_OFFER& outcome)
{
	DownloadMessage = outcome.Message;
	DownloadError = outcome.Error;
	if(WhenDownloadDone)
		WhenDownloadDone();
	downloading_ = false;
}
