// The main loop of the application: the start-up step, the poll on socket readiness, the
// BASIC slice, the per-second step, and the way out.

#include "app/app.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/automation_controller.h"
#include "app/log_controller.h"
#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/dock_layout.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "app/update_controller.h"
#include "automation/basic.h"
#include "base/format.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "devices/listeners.h"
#include "net/poll_set.h"

namespace {

// Keeps a timer body from running again inside itself, as it would when a modal dialog
// opened by the body runs its own event loop.
class REENTRY_GUARD {
public:
	explicit REENTRY_GUARD(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
	~REENTRY_GUARD()
	{
		if(entered_)
			flag_ = false;
	}
	bool Entered() const { return entered_; }

private:
	bool& flag_;
	bool entered_;
};

} // namespace

bool NeedsAssistedSetup(bool cfgRead, int deviceCount, int discoverCount, int ruleCount, const std::string& basicCode)
{
	return !cfgRead && deviceCount == 0 && discoverCount == 0 && ruleCount == 0 && basicCode.empty();
}

void APP::ArmTimers()
{
	QTimer::singleShot(0, this, &APP::Startup);

	// Sockets are read when they become readable: one epoll set behind one notifier.
	pollNotifier_ = new QSocketNotifier(ThePollSet().Fd(), QSocketNotifier::Read, this);
	connect(pollNotifier_, &QSocketNotifier::activated, this, &APP::PollTick);

	QTimer* basic = new QTimer(this);
	connect(basic, &QTimer::timeout, automation.get(), &AUTOMATION_CONTROLLER::BasicTick);
	basic->start(100);

	secondTimer_ = new QTimer(this);
	secondTimer_->setSingleShot(true);
	secondTimer_->setTimerType(Qt::PreciseTimer);
	connect(secondTimer_, &QTimer::timeout, this, [this] {
		ArmSecondTimer();
		SecondTick();
	});
	ArmSecondTimer();

	deviceTimer_ = new QTimer(this);
	deviceTimer_->setSingleShot(true);
	deviceTimer_->setTimerType(Qt::PreciseTimer);
	connect(deviceTimer_, &QTimer::timeout, this, &APP::DeviceStep);

	if(doc.cfg.CheckUpdates)
		QTimer::singleShot(20000, this, [this] { updates->update.AutoCheckForUpdates(); });
}

// The per-second step runs just after each wall-clock second begins.
void APP::ArmSecondTimer()
{
	qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1000;
	secondTimer_->start(static_cast<int>(1000 - ms) + 5);
}

// The devices whose slot of the second came due step, and the timer waits for the next
// slot that holds a device. Answers that arrive meanwhile are read between the sends.
void APP::DeviceStep()
{
	REENTRY_GUARD guard(inDeviceStep_);
	if(!guard.Entered())
		return;
	std::int64_t wait = DeviceList.TickDue([this] { ReadReadySockets(); });
	RefreshIfChanged();
	if(wait >= 0)
		deviceTimer_->start(static_cast<int>(std::min<std::int64_t>(wait, 1000)));
}

void APP::Startup()
{
	eventLog.Open();
	logs->ConnectSqlLog();
	Log(kAppLogSource, "Alert", "Application starting up", std::nullopt);
	for(const std::string& line : pendingLoadReport)
		Log(kAppLogSource, "Failure", line, std::nullopt);
	pendingLoadReport.clear();
	if(!pendingSecretReport.empty()) {
		Log(kAppLogSource, "Failure", pendingSecretReport, std::nullopt);
		pendingSecretReport.clear();
	}
	LoadDockLayout(layout[kDockingWin], this);
	Listeners.OpenAll();
	DeviceList.StartAll();
	Discovery.Open(false);
	automation->Start(clock_.LocalNow());
	if(NeedsAssistedSetup(cfgRead_, DeviceList.GetCount(), Discovery.GetDiscoverCount(), doc.rules.GetCount(),
	                      doc.basicCode))
		Wizz(true);
}

void APP::PollTick()
{
	REENTRY_GUARD guard(inPoll_);
	if(!guard.Entered())
		return;
	ReadReadySockets();
	Discovery.Poll();
	localServer.Poll();
	RefreshIfChanged();
}

// The device and listening sockets the kernel reports readable are read by their owners,
// each up to a bound per turn; quiet sockets cost nothing.
void APP::ReadReadySockets()
{
	REENTRY_GUARD guard(inRead_);
	if(guard.Entered())
		ThePollSet().Dispatch();
}

// Once per turn in which a device reported a change, however many datagrams it took.
void APP::RefreshIfChanged()
{
	if(DeviceList.TakeChanged()) {
		devices->RefreshDeviceStatus();
		doc.rules.Evaluate(clock_.LocalNow());
	}
}

void APP::SecondTick()
{
	REENTRY_GUARD guard(inSecond_);
	if(!guard.Entered())
		return;
	LOCAL_TIME now = clock_.LocalNow();
	if(std::optional<int> jump = seconds_.Step(now.SecondOfDay()))
		doc.rules.ClockJump(*jump);
	// The devices step at their own moments of the second; a device added to an empty list
	// (or one whose slot was left waiting by a nested step) gets the timer going again.
	if(!deviceTimer_->isActive())
		DeviceStep();
	Listeners.Tick();
	localServer.Tick();
	discovery->ScanningTick();
	Discovery.Tick();
	automation->SecondTick(now);
	maps->FlashMaps();
	RefreshIfChanged();
}

void APP::OnClose()
{
	if(TrayUse() == 2)
		HideWindow();
	else
		Exit();
}

void APP::HideWindow()
{
	hide();
}

void APP::Exit()
{
	if(exiting_)
		return;
	exiting_ = true;
	Shutdown();
	QCoreApplication::exit(0);
}

void APP::Shutdown()
{
	Log(kAppLogSource, "Alert", "Application shuting down", std::nullopt);
	if(cfgSaveTimer_ && cfgSaveTimer_->isActive())
		SaveCfg();
	SaveLayoutOnExit();
	eventLog.Close();
	sqlLog.Close();
}

void APP::closeEvent(QCloseEvent* event)
{
	if(exiting_) {
		event->accept();
		return;
	}
	event->ignore();
	OnClose();
}

void APP::changeEvent(QEvent* event)
{
	QMainWindow::changeEvent(event);
	if(event->type() == QEvent::WindowStateChange && isMinimized() && TrayUse() == 1)
		QTimer::singleShot(0, this, [this] { hide(); });
}
