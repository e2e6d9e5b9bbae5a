// Commanding controls by hand through the main window's operations: what goes to the
// device (read from its request queue: a device whose request is in flight queues every
// further one), what the control remembers, and which files are written.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/app.h"
#include "app/devices_controller.h"
#include "app/core/window_layout.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/next_dialog.h"
#include "ui/devices/with_actuate_control_win.h"
#include "ui/devices/with_actuate_group_win.h"

namespace {

constexpr int kBusy = 7; // the id of a request that never gets its answer

// A device with one control that waits for an answer, so that what it is asked to send
// stays in its queue. The control's own format is link format, whose payload differs from
// the value: a command built from a word shows as v="...", a raw one as it was typed.
struct BUSY_DEVICE {
	// The order of these members matters, because they are built in it: the device takes the
	// clock, and ctrl refers to a control that the device adds.
	FAKE_CLOCK clock;
	DEVICE device{clock};
	DEVICE_CTRL& ctrl;

	BUSY_DEVICE() : ctrl(device.AddCtrl())
	{
		device.Cfg.Name = "Porch";
		device.InFlightId = kBusy;
		ctrl.Cfg.Name = "lamp";
		ctrl.Cfg.Node = "/lamp";
		ctrl.Cfg.Type = 4; // relay
		ctrl.RxFormat = 40;
		ctrl.ValueText = "off";
		ctrl.LastUpdate = clock.UnixNow(); // fresh: no status query
	}

	// Gives copies in queue order, so a test can tell the first command from the second by index,
	// and requests of other types do not shift the count.
	std::vector<DEVICE_REQUEST> Requests(REQUEST_TYPE type) const
	{
		std::vector<DEVICE_REQUEST> found;
		for(const DEVICE_REQUEST& r : device.Queue)
			if(r.Type == type)
				found.push_back(r);
		return found;
	}
};

// Devices added to the global list for one test, removed when it ends.
struct DEVICES_ADDED {
	std::vector<DEVICE*> devices;
	// The list creates the device; the pointer is kept here just so that the destructor can take
	// the same device out again.
	DEVICE* Add() { return devices.emplace_back(DeviceList.Add()); }
	~DEVICES_ADDED()
	{
		for(DEVICE* device : devices)
			DeviceList.Remove(device);
	}
};

// Types into the level field (its spin box's line edit).
void TypeLevel(QWidget& d, const char* text)
{
	// Setting the text of the inner line edit makes the spin box read it as it would typed input,
	// instead of being given a number. Where Control finds no such field, nothing is typed.
	if(QAbstractSpinBox* level = Control<QAbstractSpinBox>(d, "Level"))
		level->findChild<QLineEdit*>()->setText(text);
}

// Selects an entry by its exact text, case included. A missing entry makes findText return -1,
// which fails the test by name and then leaves the box with nothing selected.
QComboBox* Choose(QWidget& d, const char* list, const char* text)
{
	QComboBox* box = Control<QComboBox>(d, list);
	if(box) {
		const int index = box->findText(text);
		EXPECT_GE(index, 0) << list << " has no " << text;
		box->setCurrentIndex(index);
	}
	return box;
}

// Each row is one answer to the dialog, given for a fresh device, so no row inherits what an
// earlier one remembered. The row then lists what was queued, what the control recorded and
// whether the configuration was saved.
TEST(ActuateDeviceCtrl, EnterSendsOneCommandAndSavesOnlyAChange)
{
	using ANSWER = std::function<void(WithActuateControlWin&)>;
	struct ROW {
		const char* name;
		// This and lastRaw are what the control remembers before the dialog opens.
		int lastDuration;
		bool lastRaw;
		ANSWER answer;
		bool sent;
		// Payload and format are compared only when the row expects a command; otherwise their
		// values here do not matter.
		const char* payload;
		int format;
		int duration; // as the control records it
		// Whether the device holds a command that will undo this one: "on" for 30 seconds has one,
		// "open" for 60 seconds has none.
		bool restore;
		bool saved;
		// Not the same as duration above: a level or a raw command is recorded with 0, yet leaves
		// the remembered choice alone, so the level row ends with 0 there and 30 here.
		int rememberedDuration;
		double rememberedLevel;
		bool rememberedRaw;
		const char* rememberedRawCmd;
		// -1 means the control's own format: "x=1" goes out as 40 and is remembered as -1, while
		// picking JSon both sends and remembers 50.
		int rememberedFormat;
	};
	auto press = [](const char* button) {
		return [button](WithActuateControlWin& d) { Control<QPushButton>(d, button)->click(); };
	};
	// The first row traced: the value is "off", so "on" is proposed; the remembered 30 seconds are
	// taken over, v="on" goes out in format 40 with a restore, and as 30 was remembered already,
	// no save follows.
	const ROW rows[] = {
	    {"Enter as proposed: nothing to remember", 30, false, press("ok"), true, "v=\"on\"", 40, 30, true, false, 30, 0,
	     false, "", -1},
	    {"a new duration is remembered", 0, false,
	     [](WithActuateControlWin& d) {
		     // Two minutes are recorded as 120 seconds, which differs from the remembered 0, so
		     // this answer costs one save.
		     Choose(d, "Duration", "2 minutes");
		     Control<QPushButton>(d, "ok")->click();
	     },
	     true, "v=\"on\"", 40, 120, true, true, 120, 0, false, "", -1},
	    {"a word that is not reversed", 0, false,
	     [](WithActuateControlWin& d) {
		     Choose(d, "Command", "open");
		     Choose(d, "Duration", "1 minute");
		     Control<QPushButton>(d, "ok")->click();
	     },
	     true, "v=\"open\"", 40, 60, false, true, 60, 0, false, "", -1},
	    {"a level goes without a duration", 30, false,
	     [](WithActuateControlWin& d) {
		     // A number goes into link format without quotes, v=12.5, where a word gives v="on".
		     d.SetCommand("Level");
		     TypeLevel(d, "12.5");
		     Control<QPushButton>(d, "ok")->click();
	     },
	     true, "v=12.5", 40, 0, false, true, 30, 12.5, false, "", -1},
	    {"raw: the payload as typed, source raw, no duration", 30, false,
	     [](WithActuateControlWin& d) {
		     // The click toggles the box, so it belongs only in a row that starts with lastRaw
		     // false; the next row starts with it true and leaves the box alone.
		     Control<QCheckBox>(d, "UseRawCmd")->click();
		     // The blanks around the word show that nothing is trimmed, neither in what is sent
		     // nor in what is remembered.
		     Control<QLineEdit>(d, "RawCmd")->setText(" on ");
		     Choose(d, "RawFmtType", "JSon");
		     Control<QPushButton>(d, "ok")->click();
	     },
	     true, " on ", 50, 0, false, true, 30, 0, true, " on ", 50},
	    {"raw in the control's own format", 30, true,
	     [](WithActuateControlWin& d) {
		     Control<QLineEdit>(d, "RawCmd")->setText("x=1");
		     Control<QPushButton>(d, "ok")->click();
	     },
	     true, "x=1", 40, 0, false, true, 30, 0, true, "x=1", -1},
	    {"raw again as remembered", 30, true, press("ok"), true, "", 40, 0, false, false, 30, 0, true, "", -1},
	    {"Cancel", 30, false,
	     [](WithActuateControlWin& d) {
		     // The choice made before Cancel must leave no trace: 30 stays remembered, not a day.
		     Choose(d, "Duration", "1 day");
		     Control<QPushButton>(d, "cancel")->click();
	     },
	     false, "", 0, 0, false, false, 30, 0, false, "", -1},
	};
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		BUSY_DEVICE b;
		b.ctrl.LastCmdDuration = row.lastDuration;
		b.ctrl.LastUseRawCmd = row.lastRaw;
		// The rows share one application whose count of saves keeps growing, so each row looks at
		// the difference from here.
		const int saves = app.store.cfgSaves;
		// The answer is set up before the call that opens the dialog; the checks after that call
		// read what the closed dialog left behind.
		AnswerNextDialog<WithActuateControlWin>(row.answer);
		app.devices->ActuateDeviceCtrl(b.device, 0);

		const std::vector<DEVICE_REQUEST> sent = b.Requests(kReqCommand);
		// A wrong count ends the test here, because sent[0] below needs an element to exist.
		ASSERT_EQ(sent.size(), row.sent ? 1u : 0u);
		if(row.sent) {
			// In the row "raw again as remembered" the payload is empty: nothing typed still
			// counts as one command.
			EXPECT_EQ(sent[0].Msg.Payload, row.payload);
			EXPECT_EQ(sent[0].Msg.Format, row.format);
			EXPECT_EQ(sent[0].Msg.UriPath, "/lamp");
			EXPECT_EQ(b.ctrl.LastCmdTime, b.clock.UnixNow());
		}
		EXPECT_EQ(b.device.Queue.size(), sent.size()) << "no status query for a fresh value";
		EXPECT_EQ(b.ctrl.CmdDuration, row.duration);
		EXPECT_EQ(b.device.HasRestore(b.ctrl.ID), row.restore);
		EXPECT_EQ(app.store.cfgSaves - saves, row.saved ? 1 : 0);
		EXPECT_EQ(b.ctrl.LastCmdDuration, row.rememberedDuration);
		EXPECT_EQ(b.ctrl.LastCmdLevel, row.rememberedLevel);
		EXPECT_EQ(b.ctrl.LastUseRawCmd, row.rememberedRaw);
		EXPECT_EQ(b.ctrl.LastRawCmd, row.rememberedRawCmd);
		EXPECT_EQ(b.ctrl.LastRawCmdFmtType, row.rememberedFormat);
	}
}

// Opens the dialog twice for one control. The first round stores a duration and a placement, and
// the second has to start from both without causing another save.
TEST(ActuateDeviceCtrl, ADurationChosenOnceIsPreselectedNextTime)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	BUSY_DEVICE b;
	const int layoutSaves = app.store.layoutSaves;
	AnswerNextDialog<WithActuateControlWin>([](WithActuateControlWin& d) {
		EXPECT_EQ(d.Command(), "on");
		Choose(d, "Duration", "30 second");
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrl(b.device, 0);
	EXPECT_EQ(b.ctrl.LastCmdDuration, 30);
	EXPECT_EQ(b.ctrl.CmdDuration, 30);
	EXPECT_FALSE(app.layout[kSetActuatorControlWin].empty());
	EXPECT_EQ(app.store.layoutSaves, layoutSaves + 1) << "a first placement";

	// Set by hand, since the busy device never reports a new state. The dialog proposes the
	// reverse of this value, so "off" is expected next.
	b.ctrl.ValueText = "on";
	// Counted from here and not from the start, because the first round's new duration was itself
	// a reason to save.
	const int cfgSaves = app.store.cfgSaves;
	QString shown;
	AnswerNextDialog<WithActuateControlWin>([&](WithActuateControlWin& d) {
		shown = Control<QComboBox>(d, "Duration")->currentText();
		EXPECT_EQ(d.Command(), "off");
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrl(b.device, 0);
	EXPECT_EQ(shown, "30 second");
	// The first command is still waiting, so the second round brings the count to two.
	ASSERT_EQ(b.Requests(kReqCommand).size(), 2u);
	EXPECT_EQ(b.Requests(kReqCommand)[1].Msg.Payload, "v=\"off\"");
	EXPECT_EQ(app.store.cfgSaves, cfgSaves) << "nothing new to remember";
	EXPECT_EQ(app.store.layoutSaves, layoutSaves + 1) << "the placement came back unchanged";
}

// A control that reports only when asked gets one status query before the dialog opens
// when its value is more than three seconds old; an observed one never.
TEST(ActuateDeviceCtrl, StaleUnobservedControlIsQueriedFirst)
{
	struct ROW {
		const char* name;
		int age; // seconds since the last update; -1 never updated
		// With refused set, an observable control is treated like one that reports only when
		// asked.
		bool observable, refused;
		bool queried;
	};
	// The rows for 3 and 4 seconds lie on either side of the limit: an age of exactly 3 still
	// counts as fresh.
	const ROW rows[] = {
	    {"10 s old", 10, false, false, true},      {"2 s old", 2, false, false, false},
	    {"3 s old", 3, false, false, false},       {"4 s old", 4, false, false, true},
	    {"never updated", -1, false, false, true}, {"observed", 10, true, false, false},
	    {"observe refused", 10, true, true, true},
	};
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		BUSY_DEVICE b;
		// Zero stands for a control that was never updated and has to count as stale; the other
		// ages are counted back from the fake clock, not from real time.
		b.ctrl.LastUpdate = row.age < 0 ? 0 : b.clock.UnixNow() - row.age;
		b.ctrl.Observable = row.observable;
		b.ctrl.ObserveRefused = row.refused;
		// No row can queue 99 requests, so a dialog that never opened fails the comparison below
		// instead of passing as an empty queue.
		size_t queuedAtOpening = 99;
		AnswerNextDialog<WithActuateControlWin>([&](WithActuateControlWin& d) {
			// Read while the dialog is open, because a query sent only after it closed would look
			// the same later.
			queuedAtOpening = b.device.Queue.size();
			Control<QPushButton>(d, "cancel")->click();
		});
		app.devices->ActuateDeviceCtrl(b.device, 0);
		const std::vector<DEVICE_REQUEST> queries = b.Requests(kReqStatus);
		ASSERT_EQ(queries.size(), row.queried ? 1u : 0u);
		EXPECT_EQ(queuedAtOpening, queries.size()) << "asked before the dialog showed";
		if(row.queried) {
			EXPECT_EQ(queries[0].Msg.Code, kCoapGet);
			EXPECT_EQ(queries[0].Msg.UriPath, "/lamp");
		}
		EXPECT_TRUE(b.Requests(kReqCommand).empty());
	}
}

// Five controls on two devices go through a cancelled dialog and then two commands, one for
// "Lights" and one for "lights", which must be kept apart.
TEST(ActuateDeviceCtrlGroup, EnterCommandsEveryMemberOfTheChosenGroup)
{
	APP_FIXTURE f;
	APP& app = f.Open({}, true);
	struct MEMBER {
		DEVICE* device;
		int ctrl;
		const char* group;
	};
	std::vector<MEMBER> members;
	DEVICES_ADDED added;
	for(const auto& groups :
	    {std::vector<const char*>{"Lights", "", "Pumps"}, std::vector<const char*>{"lights", "Lights"}}) {
		DEVICE* device = added.Add();
		// Both devices are kept busy, so that commands for them stay in the queue to be read.
		device->InFlightId = kBusy;
		for(const char* group : groups) {
			DEVICE_CTRL& c = device->AddCtrl();
			c.Cfg.Node = "/c" + std::to_string(c.ID);
			c.Cfg.Class = group;
			members.push_back({device, static_cast<int>(device->Ctrls.size()) - 1, group});
		}
	}
	// A device has one queue for all its controls, so the payloads are picked out by the control's
	// ID.
	auto commands = [&](const MEMBER& m) {
		std::vector<std::string> payloads;
		for(const DEVICE_REQUEST& r : m.device->Queue)
			if(r.Type == kReqCommand && r.CtrlId == m.device->Ctrls[static_cast<size_t>(m.ctrl)].ID)
				payloads.push_back(r.Msg.Payload);
		return payloads;
	};
	const int cfgSaves = app.store.cfgSaves;

	// Enter is not offered until both a group and a command are chosen; Cancel sends nothing.
	AnswerNextDialog<WithActuateGroupWin>([](WithActuateGroupWin& d) {
		QComboBox* groups = Control<QComboBox>(d, "Grp");
		QStringList names;
		for(int i = 0; i < groups->count(); i++)
			names << groups->itemText(i);
		// The blank group is left out, "Lights" appears once though both devices have it, and
		// capitals sort before small letters, which puts "lights" last.
		EXPECT_EQ(names.join(","), "Lights,Pumps,lights");
		QPushButton* ok = Control<QPushButton>(d, "ok");
		// Clicking a disabled button does nothing in Qt, so a dialog still visible afterwards
		// shows that Enter was not available.
		ok->click();
		EXPECT_TRUE(d.isVisible()) << "Enter is disabled";
		d.SetGroup("Lights");
		ok->click();
		EXPECT_TRUE(d.isVisible());
		Control<QPushButton>(d, "cancel")->click();
	});
	app.devices->ActuateDeviceCtrlGroup();
	// Checked before the next dialogs, whose commands would join the same queues and hide one sent
	// by mistake here.
	for(const MEMBER& m : members)
		EXPECT_TRUE(commands(m).empty()) << m.group;

	AnswerNextDialog<WithActuateGroupWin>([](WithActuateGroupWin& d) {
		d.SetGroup("Lights");
		d.SetCommand("On");
		Choose(d, "Duration", "5 minutes");
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrlGroup();
	// The commands for "Lights" are still queued at this point, so mixing up the two spellings
	// would show as a second payload on a control.
	AnswerNextDialog<WithActuateGroupWin>([](WithActuateGroupWin& d) {
		d.SetGroup("lights");
		d.SetCommand("Level");
		TypeLevel(d, "50");
		Control<QPushButton>(d, "ok")->click();
	});
	app.devices->ActuateDeviceCtrlGroup();

	for(const MEMBER& m : members) {
		SCOPED_TRACE(m.group);
		const DEVICE_CTRL& c = m.device->Ctrls[static_cast<size_t>(m.ctrl)];
		const std::string group = m.group;
		if(group == "Lights") {
			// Comparing the whole list also catches a control commanded twice. The payload is the
			// bare word here, not v="..." as for the control in link format.
			EXPECT_EQ(commands(m), std::vector<std::string>{"On"});
			// Five minutes, in seconds.
			EXPECT_EQ(c.CmdDuration, 300);
			EXPECT_TRUE(m.device->HasRestore(c.ID));
		}
		else if(group == "lights") {
			EXPECT_EQ(commands(m), std::vector<std::string>{"50"});
			// A level carries no duration here either.
			EXPECT_EQ(c.CmdDuration, 0);
		}
		else {
			// Covers the blank group and "Pumps", which share a device with a commanded control.
			EXPECT_TRUE(commands(m).empty());
		}
	}
	EXPECT_EQ(app.store.cfgSaves, cfgSaves) << "the group dialog remembers nothing";
	EXPECT_FALSE(app.layout[kSetActuatorGroupWin].empty());
}

} // namespace
