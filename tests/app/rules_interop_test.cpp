// A rule made in the rule editor switching a real device (libcoap's coap-server-notls on
// loopback) when its time window opens, driven by the main window's own timers.

#include <QComboBox>
#include <QPushButton>
#include <chrono>

#include <gtest/gtest.h>

#include "automation/rule_record.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/app/peer_device.h"
#include "tests/support/coap_peer.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/automation/clock_field.h"
#include "ui/automation/with_rule_win.h"
#include "ui/automation/with_rules_win.h"

namespace {

// Asks the device for the control's value until it reads `expected`.
bool FirstCtrlReads(DEVICE& dev, const std::string& expected, int seconds)
{
	return QtWaitSeconds(
	    [&] {
		    if(dev.Ctrls[0].ValueText == expected)
			    return true;
		    if(dev.InFlightId == -1 && dev.Queue.empty())
			    dev.QueryStatus(0);
		    return false;
	    },
	    seconds);
}

void Choose(QWidget& dialog, const char* name, const QString& text)
{
	QComboBox* list = Control<QComboBox>(dialog, name);
	list->setCurrentIndex(list->findText(text));
	ASSERT_GE(list->currentIndex(), 0) << name << " has no " << text.toStdString();
}

void SetClock(QWidget& dialog, const char* prefix, int seconds)
{
	const QString p(prefix);
	Control<CLOCK_FIELD>(dialog, (p + "Hours").toUtf8())->SetValue(seconds / 3600);
	Control<CLOCK_FIELD>(dialog, (p + "Minutes").toUtf8())->SetValue(seconds / 60 % 60);
	Control<CLOCK_FIELD>(dialog, (p + "Seconds").toUtf8())->SetValue(seconds % 60);
}

TEST(RulesInterop, RuleMadeInTheEditorSwitchesTheDeviceWhenItsWindowOpens)
{
	COAP_PEER peer("127.0.0.4");
	ASSERT_TRUE(peer.Running()) << peer.Failure();
	ASSERT_TRUE(peer.Put("lamp", "0"));
	DEVICE* dev = AddPeerDevice(peer, "Lamp post", 2);
	DEVICE_CTRL& lamp = AddPeerRelay(*dev, "Lamp", "lamp");

	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	ASSERT_TRUE(QtWaitSeconds([&] { return dev->Started && dev->InFlightId == -1 && dev->Queue.empty(); }, 10));
	ASSERT_TRUE(FirstCtrlReads(*dev, "0", 5)) << "the rule needs the lamp's state";

	// A window opening three seconds from now, for a minute.
	const LOCAL_TIME now = SystemClock().LocalNow();
	const std::int64_t opens = LocalSeconds(now) + 3;
	const int start = static_cast<int>(opens % kSecondsPerDay);
	AnswerNextDialog<WithRulesWin>([&](WithRulesWin& list) {
		AnswerNextDialog<WithRuleWin>([&](WithRuleWin& editor) {
			Choose(editor, "ConditionType", "Time");
			Choose(editor, "Condition", "Within");
			SetClock(editor, "Start", start);
			SetClock(editor, "Finish", (start + 60) % kSecondsPerDay);
			Choose(editor, "ActionDevice", QString::fromStdString(dev->GetName()));
			Choose(editor, "ActionControl", QString::fromStdString(lamp.GetName(false)));
			Choose(editor, "Action", "On");
			Control<QPushButton>(editor, "ok")->click();
		});
		Control<QPushButton>(list, "New")->click();
		Control<QPushButton>(list, "cancel")->click();
	});
	app.automation->EditRules();
	ASSERT_EQ(app.doc.rules.GetCount(), 1);
	EXPECT_EQ(app.doc.rules.Get(0).Condition.StartTime, start);

	// The new state reaches the control (and so the views) without anybody asking for it, as
	// after a command by hand: within a few seconds, not at the next poll.
	EXPECT_TRUE(QtWaitSeconds([&] { return dev->Ctrls[0].ValueText == "1"; }, 8)) << dev->Ctrls[0].ValueText;
	EXPECT_GE(LocalSeconds(SystemClock().LocalNow()), opens) << "switched before its window opened";
	EXPECT_TRUE(FirstCtrlReads(*dev, "1", 10)) << dev->Ctrls[0].ValueText;
	DeviceList.Remove(dev);
}

} // namespace
