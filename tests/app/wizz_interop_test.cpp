// The assisted setup against a real device: libcoap's coap-server-notls answers discovery
// in a network namespace made for this program (tests/devices/net_namespaces.h), so the
// multicast poll and every answer stay inside the machine.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <net/if.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "devices/discovery.h"
#include "tests/app/app_fixture.h"
#include "tests/devices/net_namespaces.h"
#include "tests/support/next_dialog.h"
#include "tests/support/wait_until.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_wizz_win.h"

namespace {

// One page of the script: the page is known by a part of its text; `act` answers it and
// returns false when the same step is to answer the next page as well.
struct PAGE {
	// Matched as a substring of the wizard's Note(), so it must be distinctive enough not to fit
	// the page before it.
	const char* expect;
	std::function<bool(WithWizzWin&)> act;
};

// Answers the wizard's pages in order, from its event loops. A page that does not come up
// in time, or one after the last step, fails the test and cancels the wizard, so that a
// wrong turn ends the run instead of hanging it.
class PAGE_SCRIPT {
public:
	// Build the script before calling Wizz(), which returns once the wizard has ended: from then
	// on the timer fires inside the wizard's own event loop. Ticks that find no wizard on screen
	// do nothing, so starting early is harmless.
	explicit PAGE_SCRIPT(std::vector<PAGE> pages) : pages_(std::move(pages))
	{
		timer_.setInterval(20);
		QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
		timer_.start();
		deadline_ = Now() + kPatience;
	}
	bool Done() const { return next_ == pages_.size(); }

private:
	static constexpr std::chrono::seconds kPatience{20}; // the wait page alone takes six
	static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

	// A tick handles at most one page. A matching page is answered, a page that does not match is
	// given until the deadline to change, and once the script has failed, whatever page is up gets
	// cancelled.
	void Tick()
	{
		// A message box in front of the wizard is the active modal widget instead, so the script
		// holds still until it is gone.
		WithWizzWin* win = qobject_cast<WithWizzWin*>(QApplication::activeModalWidget());
		if(!win || !win->isVisible())
			return;
		// Cancelling one page may lead to another, so the cancel is repeated on later ticks until
		// the wizard closes.
		if(failed_) {
			win->EndPage(kWizzCancel);
			return;
		}
		if(next_ < pages_.size() && win->Note().contains(pages_[next_].expect)) {
			// If act returns false the index stays, and the same step answers the next page that
			// matches. The deadline restarts either way, so a retried search gets its full twenty
			// seconds again.
			if(pages_[next_].act(*win))
				next_++;
			deadline_ = Now() + kPatience;
			return;
		}
		// With steps left, a foreign page may just be the previous one still showing, so time
		// decides. After the last step there is nothing to wait for, and a visible page fails at
		// once.
		if(next_ == pages_.size() || Now() > deadline_) {
			ADD_FAILURE() << "waiting for the page \"" << (Done() ? "(none)" : pages_[next_].expect)
			              << "\", the wizard shows: " << win->Note().toStdString();
			failed_ = true;
			win->EndPage(kWizzCancel);
		}
	}

	std::vector<PAGE> pages_;
	size_t next_ = 0;
	bool failed_ = false;
	QTimer timer_;
	std::chrono::steady_clock::time_point deadline_;
};

// Returns true even when the button is missing, having recorded the failure, so an act can return
// it directly to move on. An act that wants to stay on its step returns !Click(...).
bool Click(WithWizzWin& win, const char* button)
{
	QPushButton* b = win.findChild<QPushButton*>(button);
	EXPECT_NE(b, nullptr) << button;
	EXPECT_TRUE(b && b->isVisible()) << button << " is not shown";
	if(b)
		b->click();
	return true;
}

bool Answer(WithWizzWin& win, const char* text)
{
	win.findChild<QLineEdit*>("Answer")->setText(text);
	return Click(win, "Continue");
}

QStringList Choices(WithWizzWin& win)
{
	return Items(win.findChild<QComboBox*>("PickNode"));
}

std::vector<std::string> SocketSet()
{
	std::vector<std::string> out;
	for(const auto& s : Discovery.Sockets())
		out.push_back(s->Group + " on " + s->IfaceAddress + "#" + std::to_string(s->IfaceNum));
	return out;
}

// Runs the application inside a test network namespace, with the CoAP server in a peer one. The
// namespaces are made once for the suite; the application, the device list and the servers start
// afresh for each test. Where namespaces are not available the tests skip instead of failing.
class WizzNet : public ::testing::Test {
protected:
	static void SetUpTestSuite() { nets_ = std::make_unique<NET_NAMESPACES>(); }
	static void TearDownTestSuite() { nets_.reset(); }

	void SetUp() override
	{
		// A skip here leaves app_ null and the test body unrun, but TearDown still runs, which is
		// why it checks app_.
		if(!nets_->Error().empty())
			GTEST_SKIP() << nets_->Error();
		// Entering comes before the application is opened, because sockets belong to the namespace
		// their thread is in when they are created. Being declared before f_, this member also
		// outlives the application.
		enter_ = std::make_unique<NET_NAMESPACES::ENTER>(nets_->Ours());
		if(!enter_->Ok())
			GTEST_SKIP() << "could not enter the test namespace (setns)";
		// Adapter numbers in the program are one above the system's interface index: index 2 is
		// expected as 3. The lookup must follow the namespace change, since each namespace has its
		// own v0 and its own indexes.
		v0_ = static_cast<int>(if_nametoindex("v0")) + 1;
		ClearDeviceList();
		ClearPromptHistory();
		app_ = &f_.Open({}, true);
		// Let the start-up step run (over the namespace's adapters) before the wizard may
		// show, so that only the test opens it.
		ASSERT_TRUE(WaitUntil([&] { return !f_.LogLines().empty(); }, std::chrono::seconds(5),
		                      [] { QCoreApplication::processEvents(); }));
		app_->discovery->wizzWindow = true;
	}
	void TearDown() override
	{
		if(app_) {
			// Discovery is a global that outlives the application, so adapters and sockets left in
			// it would leak into the next test.
			Discovery.Discovers.clear();
			Discovery.Close();
		}
		nets_->StopAll();
		ClearDeviceList();
	}

	// The device: answers multicast discovery on the IPv4 group when `discoverable`.
	void StartServer(bool discoverable)
	{
		// Without -g the server joins no multicast group and answers just what is sent to its own
		// address; -G names the interface for the joined group.
		std::vector<std::string> argv = {"coap-server-notls", "-v", "0"};
		if(discoverable)
			argv.insert(argv.end(), {"-g", kGroupIpv4, "-G", "v0"});
		nets_->Spawn(nets_->Peer(), argv);
	}

	static std::unique_ptr<NET_NAMESPACES> nets_;
	std::unique_ptr<NET_NAMESPACES::ENTER> enter_;
	int v0_ = 0;
	APP_FIXTURE f_;
	APP* app_ = nullptr;
};

std::unique_ptr<NET_NAMESPACES> WizzNet::nets_;

TEST_F(WizzNet, FirstStartEndsWithAStartedDeviceAndItsNamedControls)
{
	StartServer(true);
	QStringList offered, offeredLater;
	QString first, second, finish, doneLabel, offeredName;
	int retries = 0, savesBefore = 0;
	// The locals above are captured by reference and filled in while Wizz() runs, to be checked
	// after it returns. The wait step clicks nothing, so that here the page has to end by itself.
	PAGE_SCRIPT script({
	    {"This is the first time you have run this application.", [](WithWizzWin& w) { return Click(w, "Continue"); }},
	    {"Please wait while discovering device.", [](WithWizzWin&) { return true; }},
	    {"where discovered.",
	     [&](WithWizzWin& w) {
		     // The server may take its time to answer a multicast request: look again.
		     if(w.Note().contains("No devices") && retries++ < 3)
			     return !Click(w, "Retry");
		     // Reached with a device, or after three retries found none, in which case this check
		     // fails. After a Retry the wait page comes up again; it does not match this step, so
		     // the script waits for the next result page.
		     EXPECT_TRUE(w.Note().contains("1 devices where discovered.")) << w.Note().toStdString();
		     return Click(w, "Continue");
	     }},
	    {"Do you want to use device with IP address 10.99.0.1?",
	     [&](WithWizzWin& w) {
		     // Taken this late so that the saves made during the search are not counted; the check
		     // at the end then sees just the wizard's own.
		     savesBefore = app_->store.cfgSaves; // a found device is stored as it comes
		     EXPECT_TRUE(w.Note().contains("Internal Clock")) << "its capabilities: " << w.Note().toStdString();
		     return Click(w, "Yes");
	     }},
	    {"What name do you want for device with IP address 10.99.0.1?",
	     [](WithWizzWin& w) {
		     EXPECT_EQ(w.Answer(), "Device 1") << "the name it was found under";
		     return Answer(w, "Hall");
	     }},
	    {"What resource / control do you want to manage on device Hall?",
	     [&](WithWizzWin& w) {
		     offered = Choices(w);
		     w.findChild<QComboBox*>("PickNode")->setCurrentIndex(0);
		     // The text is kept because its first word is the resource path, which is compared
		     // with the stored Node below.
		     first = w.PickText();
		     return Click(w, "Continue");
	     }},
	    {"What type of control is",
	     [](WithWizzWin& w) {
		     EXPECT_EQ(w.findChild<QComboBox*>("Choose")->count(), kCtrlClassCount);
		     // The index chosen becomes the stored Cfg.Type, 3 for this control. The second
		     // control leaves the box alone and is expected to get 0.
		     w.findChild<QComboBox*>("Choose")->setCurrentIndex(3);
		     return Click(w, "Continue");
	     }},
	    {"What name do you want for control",
	     [&](WithWizzWin& w) {
		     offeredName = w.Answer();
		     return Answer(w, "Clock");
	     }},
	    {"Device Hall has more available resources",
	     [&](WithWizzWin& w) {
		     offeredLater = Choices(w);
		     w.findChild<QComboBox*>("PickNode")->setCurrentIndex(0);
		     second = w.PickText();
		     return Click(w, "Continue");
	     }},
	    {"What type of control is", [](WithWizzWin& w) { return Click(w, "Continue"); }},
	    {"What name do you want for control", [](WithWizzWin& w) { return Answer(w, "Data"); }},
	    {"Assisted setup is now complete.",
	     [&](WithWizzWin& w) {
		     finish = w.Note();
		     doneLabel = w.findChild<QPushButton*>("cancel")->text();
		     return Click(w, "cancel");
	     }},
	});
	app_->discovery->Wizz(true);
	// Stops here if the script broke off, since the checks below index into a device and controls
	// that would not exist.
	ASSERT_TRUE(script.Done());

	// The observable resources of the server were offered, the one taken left the list.
	ASSERT_EQ(offered.size(), 2) << offered.join(" | ").toStdString();
	// Index 0 was picked the first time, so what is left must be exactly the second entry.
	EXPECT_EQ(offeredLater, QStringList{offered[1]});
	ASSERT_EQ(DeviceList.GetCount(), 1);
	DEVICE& device = *DeviceList.Get(0);
	EXPECT_EQ(device.Cfg.Name, "Hall");
	EXPECT_EQ(device.Cfg.IpAdr, "10.99.0.1");
	EXPECT_EQ(device.Cfg.NetIfaceNum, v0_) << "the adapter's Number, copied from discovery";
	EXPECT_TRUE(device.Started);
	ASSERT_EQ(device.Ctrls.size(), 2u);
	EXPECT_EQ(device.Ctrls[0].Cfg.Name, "Clock");
	EXPECT_EQ(device.Ctrls[0].Cfg.Node, first.section(' ', 0, 0).toStdString());
	EXPECT_EQ(device.Ctrls[0].Cfg.Type, 3);
	// For a picked text of "/a/b more", the first word is "/a/b" and the part after its last
	// slash, "b", is the name offered.
	EXPECT_EQ(offeredName, first.section(' ', 0, 0).section('/', -1)) << "the name field starts with the resource's";
	EXPECT_EQ(device.Ctrls[1].Cfg.Name, "Data");
	EXPECT_EQ(device.Ctrls[1].Cfg.Node, second.section(' ', 0, 0).toStdString());
	EXPECT_EQ(device.Ctrls[1].Cfg.Type, 0) << "no type chosen keeps the default";
	EXPECT_NE(device.Ctrls[0].ID, device.Ctrls[1].ID);
	EXPECT_EQ(app_->discovery->discovered->GetCount(), 0) << "the found entry became the device";

	EXPECT_EQ(doneLabel, "Done");
	EXPECT_FALSE(finish.contains("support")) << "no support address is set";
	EXPECT_EQ(app_->store.cfgSaves, savesBefore + 1) << "stored once, at the end";
	EXPECT_NE(ReadWholeFile(f_.CfgPath()).find("\"Hall\""), std::string::npos);
	// The line is matched by its beginning, so further text after the device name does not matter.
	bool logged = false;
	for(const std::string& line : f_.LogLines())
		logged = logged || line.rfind("Report|Assisted setup created new device entry Hall", 0) == 0;
	EXPECT_TRUE(logged);
	EXPECT_FALSE(app_->views.tree->findItems("Hall", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
	EXPECT_TRUE(SocketSet().empty()) << "back to background discovery, which has no adapter here";

	// The device talks to the server on its own.
	EXPECT_TRUE(WaitUntil([&] { return !device.Resources.empty(); }, std::chrono::seconds(10),
	                      [] { QCoreApplication::processEvents(); }));
}

TEST_F(WizzNet, AnAddressThatDoesNotAnswerIsDroppedAndAskedForAgain)
{
	StartServer(false); // not in the group: only an address typed in finds it
	// Set on purpose: the missing support line at the end is then due to this not being a first
	// start, not to an absent address.
	app_->doc.cfg.SupportAddress = "https://help.example/iot";
	// Used up in the order the prompts appear: the empty address, the address that stays silent,
	// and the question about more devices, where "No" leads on to the closing page.
	ScriptPromptAnswers({QMessageBox::Close, QMessageBox::Close, QMessageBox::No});
	QString welcome, finish;
	// Starts at -1 so that the expected 0 can come only from the third address page having been
	// reached.
	int foundAfterFailure = -1;
	// Three steps in a row share this text, because a rejected address brings the same page back;
	// their order alone tells them apart.
	const char* manual = "Enter the device's IP address or host name";
	PAGE_SCRIPT script({
	    {"Would you like to begin",
	     [&](WithWizzWin& w) {
		     welcome = w.Note();
		     return Click(w, "Continue");
	     }},
	    {"Please wait while discovering device.", [](WithWizzWin& w) { return Click(w, "Continue"); }},
	    {"No devices where discovered.",
	     [](WithWizzWin& w) {
		     EXPECT_TRUE(w.Shown() & kWizzRetryButton);
		     return Click(w, "Continue");
	     }},
	    {manual, [](WithWizzWin& w) { return Answer(w, ""); }},
	    {manual, [](WithWizzWin& w) { return Answer(w, "10.99.0.9"); }},
	    {manual,
	     [&](WithWizzWin& w) {
		     foundAfterFailure = app_->discovery->discovered->GetCount();
		     EXPECT_FALSE(w.Shown() & kWizzRetryButton);
		     return Answer(w, "10.99.0.1");
	     }},
	    // A device typed in is not asked for: its name comes next.
	    {"What name do you want for device with IP address 10.99.0.1?",
	     [](WithWizzWin& w) {
		     EXPECT_TRUE(w.Note().contains("Internal Clock"));
		     return Answer(w, "Shed");
	     }},
	    {"What resource / control do you want to manage on device Shed?",
	     [](WithWizzWin& w) {
		     // Typed into the box rather than picked: the later pages still show this text, but
		     // the control is created with an empty Node.
		     w.findChild<QComboBox*>("PickNode")->setEditText("not/listed");
		     return Click(w, "Continue");
	     }},
	    {"What type of control is not/listed?",
	     [](WithWizzWin& w) {
		     w.findChild<QComboBox*>("Choose")->setCurrentIndex(4);
		     return Click(w, "Continue");
	     }},
	    {"What name do you want for control not/listed?", [](WithWizzWin& w) { return Answer(w, "Custom"); }},
	    {"Device Shed has more available resources", [](WithWizzWin& w) { return Click(w, "Skip"); }},
	    {"Assisted setup is now complete.",
	     [&](WithWizzWin& w) {
		     finish = w.Note();
		     return Click(w, "cancel");
	     }},
	});
	app_->discovery->Wizz(false);
	ASSERT_TRUE(script.Done());

	EXPECT_FALSE(welcome.contains("first time"));
	EXPECT_FALSE(finish.contains("help.example")) << "the support line belongs to the first start";
	std::vector<std::string> prompts;
	for(const PROMPT_RECORD& p : PromptHistory())
		prompts.push_back(p.text.toStdString());
	// Exactly three prompts: the good address and the skipped remaining resources raise none.
	EXPECT_EQ(prompts, (std::vector<std::string>{"You must enter an IP address or host name!",
	                                             "The device failed to respond is the IP address / host name valid?",
	                                             "Do you have more devices to add?"}));
	EXPECT_EQ(foundAfterFailure, 0) << "the silent address was removed";
	ASSERT_EQ(DeviceList.GetCount(), 1);
	const DEVICE& device = *DeviceList.Get(0);
	EXPECT_EQ(device.Cfg.Name, "Shed");
	EXPECT_EQ(device.Cfg.IpAdr, "10.99.0.1");
	ASSERT_EQ(device.Ctrls.size(), 1u);
	EXPECT_EQ(device.Ctrls[0].Cfg.Name, "Custom");
	EXPECT_EQ(device.Ctrls[0].Cfg.Node, "") << "a text that is no listed resource names no node";
	EXPECT_EQ(device.Ctrls[0].Cfg.Type, 4);
	EXPECT_TRUE(device.Started);
	EXPECT_EQ(app_->discovery->discovered->GetCount(), 0);
}

TEST_F(WizzNet, FoundDevicesComeLastFirstAndWhatWasNotCreatedStaysFound)
{
	// The entries go straight into the found list and no server is started, so the search adds
	// nothing and the count stays at three.
	for(const char* address : {"10.99.0.5", "10.99.0.6", "10.99.0.7"}) {
		DEVICE* found = app_->discovery->discovered->Add();
		found->Cfg.IpAdr = address;
		found->Cfg.Name = std::string("Found ") + address;
		found->LinkText = "</a>;obs";
	}
	const int saves = app_->store.cfgSaves;
	std::vector<std::string> labels;
	auto label = [&](WithWizzWin& w) { labels.push_back(w.findChild<QPushButton*>("cancel")->text().toStdString()); };
	PAGE_SCRIPT script({
	    {"Would you like to begin", [](WithWizzWin& w) { return Click(w, "Continue"); }},
	    {"Please wait while discovering device.", [](WithWizzWin& w) { return Click(w, "Continue"); }},
	    {"3 devices where discovered.", [](WithWizzWin& w) { return Click(w, "Continue"); }},
	    {"Do you want to use device with IP address 10.99.0.7?",
	     [&](WithWizzWin& w) {
		     // Recorded before the click, while the page is still up: "Cancel" here, and "Done" on
		     // the next device once this one has been skipped.
		     label(w);
		     return Click(w, "Skip");
	     }},
	    {"Do you want to use device with IP address 10.99.0.6?",
	     [&](WithWizzWin& w) {
		     label(w);
		     return Click(w, "Yes");
	     }},
	    {"What name do you want for device with IP address 10.99.0.6?",
	     [&](WithWizzWin& w) {
		     EXPECT_EQ(w.Answer(), "Found 10.99.0.6");
		     return Click(w, "cancel");
	     }},
	});
	app_->discovery->Wizz(false);
	ASSERT_TRUE(script.Done());
	EXPECT_EQ(labels, (std::vector<std::string>{"Cancel", "Done"})) << "a skipped device makes Cancel \"Done\"";
	EXPECT_EQ(DeviceList.GetCount(), 0);
	EXPECT_EQ(app_->discovery->discovered->GetCount(), 3)
	    << "skipped, left half-way and never reached: all still found";
	EXPECT_EQ(app_->store.cfgSaves, saves + 1) << "saved once at the end, though nothing was created";
}

TEST_F(WizzNet, LeavingTheWizardReturnsDiscoveryToTheBackgroundAdapters)
{
	DISCOVER_NET entry;
	entry.Name = "v0";
	entry.UseIp6_2 = false;
	entry.BackGnd = true;
	Discovery.Discovers = {entry};
	Discovery.Open(false);
	const std::vector<std::string> background = SocketSet();
	// Pins down the starting point: one background socket. Without it, the comparison at the end
	// of each case could pass with two empty lists.
	ASSERT_EQ(background, (std::vector<std::string>{"224.0.1.187 on 10.99.0.2#" + std::to_string(v0_)}));

	// One way of leaving the wizard. An empty function means that the page is not expected in that
	// case.
	struct CASE {
		const char* what;
		bool searches;
		std::function<bool(WithWizzWin&)> onWait; // none: the wizard ends on its first page
		std::function<bool(WithWizzWin&)> onResult;
	};
	auto close = [](WithWizzWin& w) {
		w.close();
		return true;
	};
	auto next = [](WithWizzWin& w) { return Click(w, "Continue"); };
	const CASE cases[] = {
	    {"Cancel on the first page", false, {}, {}},
	    {"the close box while waiting", true, close, {}},
	    {"Cancel when nothing was found", true, next, [](WithWizzWin& w) { return Click(w, "cancel"); }},
	};
	// The page list, the script and its timer are rebuilt for each case, so no step or deadline
	// carries over. The lambdas refer to c and searching, which both outlive the script.
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::string> searching;
		std::vector<PAGE> pages = {
		    {"Would you like to begin", [&](WithWizzWin& w) { return Click(w, c.onWait ? "Continue" : "cancel"); }}};
		if(c.onWait)
			pages.push_back({"Please wait while discovering device.", [&](WithWizzWin& w) {
				                 // Sampled while the wait page is up, before onWait can close the
				                 // wizard and bring the background sockets back.
				                 searching = SocketSet();
				                 return c.onWait(w);
			                 }});
		if(c.onResult)
			pages.push_back({"No devices where discovered.", c.onResult});
		PAGE_SCRIPT script(pages);
		app_->discovery->Wizz(false);
		// A failed case is recorded without ending the test, so the remaining ways out are still
		// tried.
		EXPECT_TRUE(script.Done());
		if(c.searches) {
			EXPECT_EQ(searching.size(), 2u) << "every address of v0 while searching";
		}
		EXPECT_EQ(SocketSet(), background);
	}
}

} // namespace
