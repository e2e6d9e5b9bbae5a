// The assisted setup: from a first start to named devices and controls. It searches the
// network for devices (or takes an address typed in), asks for each which resources become
// controls and under which names, then creates, starts and stores the devices.

#include "app/discovery_controller.h"

#include <QTimer>
#include <QWindow>
#include <chrono>

#include "app/core/wizz_pages.h"
#include "app/core/app_document.h"
#include "app/devices_controller.h"
#include "app/services.h"
#include "base/format.h"
#include "base/shell.h"
#include "devices/device.h"
#include "devices/device_ctrl.h"
#include "devices/device_list.h"
#include "devices/discovery.h"
#include "coap/ipso_name.h"
#include "ui/common/busy_wait.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_wizz_win.h"

namespace {

// How long a device typed in may take to list its resources: 100 polls 10 ms apart.
constexpr int kAnswerPolls = 100;
constexpr std::chrono::milliseconds kAnswerPollGap(10);

QString Html(const std::string& text)
{
	return QString::fromStdString(text);
}

QStringList ChoiceTexts(const std::vector<WIZZ_CHOICE>& choices)
{
	QStringList texts;
	for(const WIZZ_CHOICE& c : choices)
		texts << QString::fromStdString(c.Text);
	return texts;
}

// One run of the wizard over its window. Every step returns false when the user ended the
// wizard (Cancel, Done, Esc or the close box).
class WIZZ_RUN {
public:
	WIZZ_RUN(DISCOVERY_CONTROLLER& discovery, const APP_CFG& cfg, APP_SERVICES& services, WithWizzWin& win,
	         bool firstStart)
	    : discovery_(discovery), cfg_(cfg), services_(services), win_(win), firstStart_(firstStart)
	{}

	void Run()
	{
		if(Page(WizzWelcomePage(firstStart_), kWizzContinueButton) == kWizzCancel)
			return;
		searched_ = true;
		Discovery.Open(true);
		Discovery.SendPoll();
		int found = 0;
		for(;;) {
			if(!Wait())
				return;
			found = discovery_.discovered->GetCount();
			const int result =
			    Page(WizzFoundPage(found), kWizzContinueButton | (found > 0 ? 0u : unsigned{kWizzRetryButton}));
			if(result == kWizzCancel)
				return;
			if(result != kWizzRetry)
				break;
		}
		if(found > 0 ? !SetUpFound() : !SetUpTypedIn())
			return;
		Page(WizzFinishPage(firstStart_, cfg_.SupportAddress), 0);
	}

	bool Searched() const { return searched_; }

private:
	int Page(const std::string& text, unsigned controls) { return win_.RunPage(Html(text), controls); }

	void Refuse(const char* message) { Prompt(&win_, kPromptClose, win_.windowTitle(), QString(message)); }

	// Shows a page until it is left with a text in the answer (or resource) field, which
	// goes to `text`; an empty one is refused with `refusal`. Cancel and Skip end it at once.
	int AskText(const std::string& page, unsigned controls, const char* refusal, std::string& text)
	{
		for(;;) {
			const int result = Page(page, controls);
			if(result == kWizzCancel || result == kWizzSkip)
				return result;
			text = ((controls & kWizzPickNode) ? win_.PickText() : win_.Answer()).toStdString();
			if(!text.empty())
				return result;
			Refuse(refusal);
		}
	}

	// The wait for answers: the progress bar fills once a second and ends the page.
	bool Wait()
	{
		win_.SetProgress(0);
		QTimer tick;
		tick.setInterval(1000);
		QObject::connect(&tick, &QTimer::timeout, &win_, [this] { discovery_.NetworkScanProgress(win_); });
		tick.start();
		const int result = Page(WizzWaitPage(), kWizzProgress | kWizzContinueButton);
		tick.stop();
		return result != kWizzCancel;
	}

	// Every device found, from the last to the first.
	bool SetUpFound()
	{
		std::vector<DEVICE*> found;
		for(int i = discovery_.discovered->GetCount() - 1; i >= 0; i--)
			found.push_back(discovery_.discovered->Get(i));
		for(DEVICE* device : found)
			if(discovery_.discovered->IndexOf(device) >= 0 && !SetUpDevice(*device, true))
				return false;
		return true;
	}

	// Addresses typed in, one after the other, until the user has no more.
	bool SetUpTypedIn()
	{
		for(;;) {
			std::string address;
			if(AskText(WizzManualPage(), kWizzHelpButton | kWizzAnswer | kWizzContinueButton,
			           "You must enter an IP address or host name!", address) == kWizzCancel)
				return false;
			DEVICE* device = discovery_.discovered->Add();
			device->Cfg.IpAdr = address;
			device->Skt.Datagram = true;
			device->RequestResources();
			if(!BusyWait([device] { return !device->LinkText.empty(); }, [device] { device->Poll(); }, kAnswerPolls,
			             kAnswerPollGap)) {
				Refuse("The device failed to respond is the IP address / host name valid?");
				discovery_.discovered->Remove(device);
				continue;
			}
			if(!SetUpDevice(*device, false))
				return false;
			if(Prompt(&win_, kPromptYesNo, win_.windowTitle(), tr("Do you have more devices to add?")) !=
			   QMessageBox::Yes)
				return true;
			win_.SetAnswer({});
		}
	}

	// A device's pages: whether to use it (a found one), its name, then one control after
	// the other until the user skips or no resource is left; then the device is created.
	bool SetUpDevice(DEVICE& device, bool confirm)
	{
		if(confirm) {
			const int result =
			    Page(WizzConfirmPage(device.Cfg.IpAdr, device.LinkText), kWizzYesButton | kWizzSkipButton);
			if(result == kWizzCancel)
				return false;
			if(result == kWizzSkip) {
				win_.SetDone();
				return true;
			}
		}
		win_.SetAnswer(QString::fromStdString(device.Cfg.Name));
		std::string name;
		if(AskText(WizzDeviceNamePage(device.Cfg.IpAdr, device.LinkText), kWizzAnswer | kWizzContinueButton,
		           "You must enter a device name!", name) == kWizzCancel)
			return false;
		device.Cfg.Name = name;

		std::vector<WIZZ_CHOICE> choices = WizzChoices(device);
		win_.SetPickChoices(ChoiceTexts(choices));
		std::string resource;
		if(AskText(WizzResourcePage(device.Cfg.Name), kWizzPickNode | kWizzContinueButton, "You must select a control!",
		           resource) == kWizzCancel)
			return false;
		for(;;) {
			if(!AddControl(device, choices, resource))
				return false;
			if(choices.empty())
				break;
			win_.SetPickChoices(ChoiceTexts(choices));
			const int result =
			    AskText(WizzMorePage(device.Cfg.Name), kWizzPickNode | kWizzContinueButton | kWizzSkipButton,
			            "You must select a control!", resource);
			if(result == kWizzCancel)
				return false;
			if(result == kWizzSkip)
				break;
		}
		Create(device);
		return true;
	}

	// One control for the resource text `resource`: a listed resource gives its path and
	// unit and leaves the list; then its type and name.
	bool AddControl(DEVICE& device, std::vector<WIZZ_CHOICE>& choices, const std::string& resource)
	{
		device.AddCtrl();
		const size_t index = device.Ctrls.size() - 1;
		const int listed = FindWizzChoice(choices, resource);
		// The name offered: the last part of the resource's path as the list shows it.
		std::string offered = resource;
		if(listed >= 0) {
			const WIZZ_CHOICE& choice = choices[static_cast<size_t>(listed)];
			device.Ctrls[index].Cfg.Node = choice.Path;
			device.Ctrls[index].Cfg.Units = choice.Unit;
			offered = device.Cfg.UseIpso ? ReplaceIpsoIds(choice.Path) : choice.Path;
			choices.erase(choices.begin() + listed);
		}
		QStringList types;
		for(int type = 0; type < kCtrlClassCount; type++)
			types << QString::fromStdString(DEVICES_CONTROLLER::CtrlClassName(type));
		win_.SetTypes(types);
		if(Page(WizzTypePage(resource, device.LinkText), kWizzChoose | kWizzContinueButton) == kWizzCancel)
			return false;
		if(win_.ChosenType() >= 0)
			device.Ctrls[index].Cfg.Type = win_.ChosenType();
		win_.SetAnswer(QString::fromStdString(WizzCtrlName(offered)));
		std::string name;
		if(AskText(WizzCtrlNamePage(resource), kWizzAnswer | kWizzContinueButton, "You must enter a control name!",
		           name) == kWizzCancel)
			return false;
		device.Ctrls[index].Cfg.Name = name;
		return true;
	}

	// The managed device made from a found (or typed-in) one, which leaves the found list.
	void Create(DEVICE& found)
	{
		DEVICE* device = DeviceList.Add();
		device->Cfg.IpAdr = found.Cfg.IpAdr;
		device->Cfg.Name = found.Cfg.Name;
		// The adapter's Number, so that a link-local IPv6 address stays reachable.
		device->Cfg.NetIfaceNum = found.Cfg.NetIfaceNum;
		device->Ctrls = found.Ctrls;
		discovery_.discovered->Remove(&found);
		device->Start();
		services_.Log(kAppLogSource, "Report", Format("Assisted setup created new device entry %s", device->GetName()),
		              std::nullopt);
		if(discovery_.addDeviceNode)
			discovery_.addDeviceNode(*device);
		win_.SetDone();
	}

	static QString tr(const char* text) { return QObject::tr(text); }

	DISCOVERY_CONTROLLER& discovery_;
	const APP_CFG& cfg_;
	APP_SERVICES& services_;
	WithWizzWin& win_;
	const bool firstStart_;
	bool searched_ = false;
};

} // namespace

bool NeedsAssistedSetup(bool cfgRead, int deviceCount, int discoverCount, int ruleCount, const std::string& basicCode)
{
	return !cfgRead && deviceCount == 0 && discoverCount == 0 && ruleCount == 0 && basicCode.empty();
}

void DISCOVERY_CONTROLLER::Wizz(bool firstStart)
{
	wizzRuns++;
	if(!wizzWindow)
		return;
	// At start the main window may not be on the screen yet: its first page would centre
	// over where the window system had not put it yet.
	BusyWait(
	    [this] {
		    return !window_ || !window_->isVisible() ||
		           (window_->windowHandle() && window_->windowHandle()->isExposed());
	    },
	    [] {}, 100, std::chrono::milliseconds(10));
	WithWizzWin win(window_);
	connect(&win, &WithWizzWin::HelpRequested, this, [this] { services_.ShowManual("Routers"); });
	WINDOW_LAYOUT& layout = services_.Layout();
	LoadWinPlacement(layout[kWizzWin], &win);
	WIZZ_RUN run(*this, doc_.cfg, services_, win, firstStart);
	run.Run();
	// Saved however it ended: a start after a wizard left on its first page is no first
	// start any more.
	services_.SaveCfg();
	// The search opened every adapter; discovery goes back to its background adapters.
	if(run.Searched())
		Discovery.Open(false);
	if(StoreWinPlacement(layout[kWizzWin], &win))
		services_.SaveLayout();
}

void DISCOVERY_CONTROLLER::NetworkScanProgress(WithWizzWin& win)
{
	if(win.Progress() >= 100)
		win.EndPage(kWizzContinue);
	else
		win.SetProgress(win.Progress() + 20);
}
