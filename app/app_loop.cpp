#include "app/app_loop.h"

#include <algorithm>

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include "app/automation_controller.h"
#include "app/core/app_document.h"
#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/maps_controller.h"
#include "base/clock.h"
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

MAIN_LOOP::MAIN_LOOP(APP_DOC& doc, CLOCK& clock, DEVICES_CONTROLLER& devices, DISCOVERY_CONTROLLER& discovery,
                     AUTOMATION_CONTROLLER& automation, MAPS_CONTROLLER& maps)
    : doc_(doc), clock_(clock), devices_(devices), discovery_(discovery), automation_(automation), maps_(maps)
{}

void MAIN_LOOP::Start()
{
	// Sockets are read when they become readable: one epoll set behind one notifier.
	pollNotifier_ = new QSocketNotifier(ThePollSet().Fd(), QSocketNotifier::Read, this);
	connect(pollNotifier_, &QSocketNotifier::activated, this, &MAIN_LOOP::PollTick);

	QTimer* basic = new QTimer(this);
	connect(basic, &QTimer::timeout, &automation_, &AUTOMATION_CONTROLLER::BasicTick);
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
	connect(deviceTimer_, &QTimer::timeout, this, &MAIN_LOOP::DeviceStep);

	seconds_ = SECOND_COUNTER(clock_.LocalNow().SecondOfDay());
}

// The per-second step runs just after each wall-clock second begins.
void MAIN_LOOP::ArmSecondTimer()
{
	qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1000;
	secondTimer_->start(static_cast<int>(1000 - ms) + 5);
}

// The devices whose slot of the second came due step, and the timer waits for the next
// slot that holds a device. Answers that arrive meanwhile are read between the sends.
void MAIN_LOOP::DeviceStep()
{
	REENTRY_GUARD guard(inDeviceStep_);
	if(!guard.Entered())
		return;
	std::int64_t wait = DeviceList.TickDue([this] { ReadReadySockets(); });
	RefreshIfChanged();
	if(wait >= 0)
		deviceTimer_->start(static_cast<int>(std::min<std::int64_t>(wait, 1000)));
}

void MAIN_LOOP::PollTick()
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
void MAIN_LOOP::ReadReadySockets()
{
	REENTRY_GUARD guard(inRead_);
	if(guard.Entered())
		ThePollSet().Dispatch();
}

// Once per turn in which a device reported a change, however many datagrams it took.
void MAIN_LOOP::RefreshIfChanged()
{
	if(DeviceList.TakeChanged()) {
		devices_.RefreshDeviceStatus();
		doc_.rules.Evaluate(clock_.LocalNow());
	}
}

void MAIN_LOOP::SecondTick()
{
	REENTRY_GUARD guard(inSecond_);
	if(!guard.Entered())
		return;
	LOCAL_TIME now = clock_.LocalNow();
	if(std::optional<int> jump = seconds_.Step(now.SecondOfDay()))
		doc_.rules.ClockJump(*jump);
	// The devices step at their own moments of the second; a device added to an empty list
	// (or one whose slot was left waiting by a nested step) gets the timer going again.
	if(!deviceTimer_->isActive())
		DeviceStep();
	Listeners.Tick();
	localServer.Tick();
	discovery_.ScanningTick();
	Discovery.Tick();
	automation_.SecondTick(now);
	maps_.FlashMaps();
	RefreshIfChanged();
}
