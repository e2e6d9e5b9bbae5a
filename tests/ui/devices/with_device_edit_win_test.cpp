// The device settings dialog driven through its named controls: what it shows of the
// settings, which adapter it selects and hands back (by its Number), when the adapter list
// is enabled, the polling period, the emptied number fields, the refused input, and the
// two buttons that open other windows.

#include "ui/devices/with_device_edit_win.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "tests/support/next_dialog.h"
#include "ui/common/prompt.h"

namespace {

// Two adapters whose Numbers are not their positions in the list.
const std::vector<NETIF_ENTRY> kAdapters = {{"eth0", 3}, {"wlan0", 5}};

} // namespace

TEST(WithDeviceEditWin, ShowsTheSettingsWithTheKeyMasked)
{
	// Fields that are not set here keep the defaults of DEVICE_CFG.
	DEVICE_CFG cfg;
	cfg.Name = "Porch <b>2</b>";
	cfg.IpAdr = "10.0.0.5";
	cfg.Description = "by the door";
	cfg.LoggingLevel = 4;
	cfg.RespTimeout = 7;
	cfg.RetryCnt = 0;
	cfg.Tls = true;
	cfg.PskKey = "s3cret";
	cfg.PskId = "porch";
	cfg.UseIpso = false;
	WithDeviceEditWin d(cfg, kAdapters, false);
	EXPECT_EQ(d.objectName(), "DeviceWin");
	EXPECT_EQ(d.windowTitle(), "Edit Device");
	EXPECT_EQ(Control<QLineEdit>(d, "Name")->text(), "Porch <b>2</b>");
	EXPECT_EQ(Control<QLineEdit>(d, "IpAdr")->text(), "10.0.0.5");
	EXPECT_EQ(Control<QLineEdit>(d, "Description")->text(), "by the door");
	EXPECT_EQ(Items(Control<QComboBox>(d, "LoggingLevel")),
	          (QStringList{"Minimal", "Low", "Moderate", "Verbose", "Pedandic"}));
	EXPECT_EQ(Control<QComboBox>(d, "LoggingLevel")->currentIndex(), 4);
	EXPECT_EQ(Control<QSpinBox>(d, "ResponseTimeout")->value(), 7);
	EXPECT_EQ(Control<QSpinBox>(d, "RetryCount")->value(), 0);
	EXPECT_TRUE(Control<QCheckBox>(d, "Tls")->isChecked());
	QLineEdit* key = Control<QLineEdit>(d, "PskKey");
	EXPECT_EQ(key->echoMode(), QLineEdit::Password);
	// displayText() is what appears on screen, while the real key stays in the field and comes
	// back through Result() below.
	EXPECT_NE(key->displayText(), "s3cret");
	EXPECT_EQ(Control<QLineEdit>(d, "PskId")->echoMode(), QLineEdit::Normal);
	EXPECT_FALSE(Control<QCheckBox>(d, "UseIpso")->isChecked());
	// "Any" takes position 0, so an adapter sits one place further down than in kAdapters.
	EXPECT_EQ(Items(Control<QComboBox>(d, "NetIf")), (QStringList{"Any", "eth0", "wlan0"}));

	// Untouched, it hands back what it was given.
	const DEVICE_INPUT in = d.Result();
	EXPECT_EQ(in.Name, cfg.Name);
	EXPECT_EQ(in.PskKey, "s3cret");
	EXPECT_EQ(in.LoggingLevel, 4);
	EXPECT_EQ(in.RespTimeout, 7);
	EXPECT_EQ(in.RetryCnt, 0);
	// An empty optional means the user did not choose a period, so the caller has nothing to store
	// for it.
	EXPECT_FALSE(in.PollingPeriod.has_value());
	EXPECT_TRUE(in.Tls);
	EXPECT_FALSE(in.UseIpso);
}

// The list position and the adapter's Number are different things. A stored 5 belongs to wlan0, at
// index 1 of kAdapters and position 2 of the list; choosing position 1 then hands back 3, the
// Number of eth0.
TEST(WithDeviceEditWin, SelectsAndHandsBackTheAdapterByItsNumber)
{
	struct CASE {
		const char* name;
		int stored;
		int shown;      // the entry selected at opening
		int choose;     // the entry then chosen, -1 none
		int handedBack; // NetIfaceNum handed back, -1 none
	} cases[] = {
	    {"Any", 0, 0, -1, 0},
	    {"the second adapter: Number 5, not position 2", 5, 2, -1, 5},
	    {"choosing the first adapter gives its Number", 5, 2, 1, 3},
	    {"choosing Any", 3, 1, 0, 0},
	    {"an adapter that is gone: no entry, the stored one stays", 9, -1, -1, -1},
	    {"an adapter that is gone, then one chosen", 9, -1, 2, 5},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		DEVICE_CFG cfg;
		cfg.NetIfaceNum = c.stored;
		WithDeviceEditWin d(cfg, kAdapters, false);
		QComboBox* netIf = Control<QComboBox>(d, "NetIf");
		EXPECT_EQ(netIf->currentIndex(), c.shown);
		// A negative choice leaves the list untouched, which is how the case of the vanished
		// adapter checks that merely opening the dialog hands nothing back.
		if(c.choose >= 0)
			netIf->setCurrentIndex(c.choose);
		const std::optional<int> back = d.Result().NetIfaceNum;
		// Number 0 is a real answer, meaning "Any", so the empty optional is mapped to -1 to keep
		// the two apart.
		EXPECT_EQ(back.value_or(-1), c.handedBack);
	}
}

TEST(WithDeviceEditWin, TheAdapterListIsEnabledForAnIpv6AddressOnly)
{
	DEVICE_CFG cfg;
	cfg.IpAdr = "fe80::1";
	WithDeviceEditWin d(cfg, kAdapters, false);
	QComboBox* netIf = Control<QComboBox>(d, "NetIf");
	// The list must already match the stored address when the dialog opens, before any text change
	// could have set it.
	EXPECT_TRUE(netIf->isEnabled()) << "at opening";
	// Disabling entries come before enabling ones, so the list is seen going off and on again
	// within one dialog. A host name and an empty field count as not IPv6.
	const std::pair<const char*, bool> typed[] = {
	    {"192.168.1.20", false}, {"lamp.local", false}, {"", false}, {"::1", true}, {"2001:db8::7", true},
	};
	for(const auto& [text, enabled] : typed) {
		Control<QLineEdit>(d, "IpAdr")->setText(text);
		EXPECT_EQ(netIf->isEnabled(), enabled) << text;
	}
	// Switching the list off and on must not move it from "Any".
	EXPECT_EQ(netIf->currentIndex(), 0) << "the selection stays";
}

// The list offers fixed periods, but a stored value may lie between them. A stored 100 shows as "2
// minutes" and, left alone, gives no value, so the 100 is not rounded to 120 by just opening and
// confirming. Choosing "4 hour" gives 4 * 3600 = 14400 seconds.
TEST(WithDeviceEditWin, PollingPeriodIsStoredOnlyOnceAnotherEntryIsChosen)
{
	struct CASE {
		const char* name;
		int stored;
		const char* shown;
		const char* choose; // nullptr: untouched
		int handedBack;     // -1: none (the stored value stays)
	} cases[] = {
	    {"between two entries, untouched", 100, "2 minutes", nullptr, -1},
	    {"None", 100, "2 minutes", "None", 0},
	    {"4 hour", 120, "2 minutes", "4 hour", 14400},
	    {"no keep-alive", 0, "None", nullptr, -1},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		DEVICE_CFG cfg;
		cfg.PollingPeriod = c.stored;
		WithDeviceEditWin d(cfg, {}, false);
		QComboBox* period = Control<QComboBox>(d, "PollingPeriod");
		EXPECT_EQ(period->currentText(), c.shown);
		// findText() returns -1 when no entry matches, so this checks that the entry is not
		// offered.
		EXPECT_EQ(period->findText("Automatic"), -1);
		if(c.choose)
			period->setCurrentIndex(period->findText(c.choose));
		// Choosing "None" hands back 0, which differs from handing back nothing; -1 stands for the
		// latter.
		EXPECT_EQ(d.Result().PollingPeriod.value_or(-1), c.handedBack);
	}
}

TEST(WithDeviceEditWin, NumberFieldsHoldNoValueWhenEmptiedAndNoneBelowTheirLeast)
{
	DEVICE_CFG cfg;
	WithDeviceEditWin d(cfg, {}, false);
	QSpinBox* timeout = Control<QSpinBox>(d, "ResponseTimeout");
	QSpinBox* retries = Control<QSpinBox>(d, "RetryCount");
	// Values under the range are raised to its lower end: 0 becomes 1 for the timeout and -2
	// becomes 0 for the retries.
	timeout->setValue(0);
	retries->setValue(-2);
	EXPECT_EQ(d.Result().RespTimeout, 1);
	EXPECT_EQ(d.Result().RetryCnt, 0);
	// An emptied field is a third state beside a valid number and a raised one. The result must
	// hold no value then, not the last number or the least one.
	timeout->clear();
	retries->clear();
	EXPECT_FALSE(d.Result().RespTimeout.has_value());
	EXPECT_FALSE(d.Result().RetryCnt.has_value());
}

TEST(WithDeviceEditWin, RefusedInputIsToldAndTheDialogRunsOnWithIt)
{
	// The history is kept outside the dialog, so it is emptied first; otherwise prompts from
	// earlier tests would upset the count of one below.
	ClearPromptHistory();
	ScriptPromptAnswers({QMessageBox::Close});
	WithDeviceEditWin dialog(DEVICE_CFG{}, {}, false);
	std::vector<std::string> checked;
	// Returning an error refuses the input and keeps the dialog open, while nullopt lets it close.
	// Recording each name shows that every press of ok runs the check again on the current text.
	dialog.SetCheck([&](const DEVICE_INPUT& in) -> std::optional<DEVICE_INPUT_ERROR> {
		checked.push_back(in.Name);
		if(in.Name == "taken")
			return DEVICE_INPUT_ERROR{"Duplicate <b>IP</b> address", "on device <i>x</i>."};
		return std::nullopt;
	});
	bool stillOpen = false;
	AnswerNextDialog<WithDeviceEditWin>([&](WithDeviceEditWin& d) {
		Control<QLineEdit>(d, "Name")->setText("taken");
		Control<QLineEdit>(d, "Description")->setText("kept");
		Control<QPushButton>(d, "ok")->click();
		// QDialog::Rejected is 0 too, so the result alone would not show that the dialog is still
		// running; visibility has to be checked with it. Both are read here because they change
		// once the second ok closes the dialog.
		stillOpen = d.isVisible() && d.result() == 0;
		EXPECT_EQ(Control<QLineEdit>(d, "Description")->text(), "kept");
		Control<QLineEdit>(d, "Name")->setText("free");
		Control<QPushButton>(d, "ok")->click();
	});
	EXPECT_EQ(dialog.exec(), QDialog::Accepted);
	EXPECT_TRUE(stillOpen);
	EXPECT_EQ(checked, (std::vector<std::string>{"taken", "free"}));
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
	EXPECT_EQ(PromptHistory()[0].title, "Duplicate <b>IP</b> address");
	EXPECT_EQ(PromptHistory()[0].text, "on device <i>x</i>.");
	EXPECT_EQ(dialog.Result().Description, "kept");
}

TEST(WithDeviceEditWin, QueryAndControlsActOnlyForADeviceWithResources)
{
	for(bool resources : {false, true}) {
		SCOPED_TRACE(resources ? "resources" : "none");
		WithDeviceEditWin d(DEVICE_CFG{}, {}, resources);
		// Child widgets report isVisible() as false until their window is shown, so the checks
		// below need this call.
		d.show();
		int queries = 0, ctrls = 0;
		QObject::connect(&d, &WithDeviceEditWin::QueryRequested, [&] { queries++; });
		QObject::connect(&d, &WithDeviceEditWin::CtrlsRequested, [&] { ctrls++; });
		QPushButton* query = Control<QPushButton>(d, "Query");
		QPushButton* controls = Control<QPushButton>(d, "Ctrls");
		EXPECT_TRUE(query->isVisible());
		EXPECT_EQ(controls->isVisible(), resources);
		query->click();
		// click() works on a hidden button as long as it is enabled, so hiding this button would
		// not be enough to keep the count at 0.
		controls->click();
		// Without resources the Query button is still visible, yet pressing it must emit nothing.
		EXPECT_EQ(queries, resources ? 1 : 0);
		EXPECT_EQ(ctrls, resources ? 1 : 0);
		// Help has no action: the dialog stays.
		Control<QPushButton>(d, "Help")->click();
		EXPECT_TRUE(d.isVisible());
	}
}
