// Picking a device or a control, and the Devices-menu handlers that act on the tree's or
// status list's key: what they open, and that a stale or out-of-range key opens nothing.

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "devices/forms/device_keys.h"
#include "app/actions.h"
#include "app/device_pick.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_actuate_control_win.h"
#include "ui/devices/with_device_controls_win.h"
#include "ui/devices/with_list_win.h"

namespace {

// Drives the device and control pickers through the main window and checks what they answer and
// which windows or prompts come up. The helpers fill the global DeviceList and turn a list widget
// into plain text that a test can compare. A picker blocks until its dialog ends, so a test either
// arms AnswerNextDialog before the call, to look into one expected dialog, or wraps the call in
// OpenedDuring, which cancels whatever appears. The later tests put a key on a tree node or status
// row and run the menu handlers on it, and the last one checks the key parsing beneath them.
constexpr int kInput = 1, kRelay = 4, kLight = 9;

// An aggregate, so a test can write a control as {"Door", kInput, 1}. State 0 is inactive and
// shows as blank in the pick list; -1 is unknown and shows as Active there.
struct CTRL_SPEC {
	const char* name;
	int type;
	int state;
};

// The device belongs to DeviceList, so the reference is good until the device is removed or the
// list cleared. The last octet of its address stays within 2 to 251: ID 3 gives 5, ID 250 wraps to
// 2.
DEVICE& AddPickDevice(const std::string& name, std::vector<CTRL_SPEC> ctrls)
{
	DEVICE& d = *DeviceList.Add();
	d.Cfg.Name = name;
	// Loopback, on the discard port: a status query before a dialog opens reaches nothing.
	d.Cfg.IpAdr = "127.0.0." + std::to_string(2 + d.ID % 250);
	d.PortOverride = 9;
	d.Cfg.Description = name + " description";
	for(const CTRL_SPEC& spec : ctrls) {
		// A reference into the device, so the lines below fill the control in place.
		DEVICE_CTRL& c = d.AddCtrl();
		c.Cfg.Name = spec.name;
		c.Cfg.Node = "/" + std::string(spec.name);
		c.Cfg.Type = spec.type;
		c.Cfg.Discription = std::string(spec.name) + " here";
		c.State = spec.state;
		// The value column repeats the state as text, which is why a control with state -1 reads
		// "Fan|Active|-1|...".
		c.ValueText = std::to_string(spec.state);
	}
	return d;
}

// One string per top-level row, its columns joined with a bar: name and state give "Fan|Active".
// An empty column still leaves its bar, as in "Lamp||0", so a missing text can't shift the others
// unnoticed.
std::vector<std::string> Rows(const QTreeWidget* list)
{
	std::vector<std::string> rows;
	for(int r = 0; r < list->topLevelItemCount(); r++) {
		std::string row;
		for(int c = 0; c < list->columnCount(); c++)
			row += (c ? "|" : "") + list->topLevelItem(r)->text(c).toStdString();
		rows.push_back(row);
	}
	return rows;
}

std::vector<std::string> Headers(const QTreeWidget* list)
{
	std::vector<std::string> out;
	for(int c = 0; c < list->columnCount(); c++)
		out.push_back(list->headerItem()->text(c).toStdString());
	return out;
}

// What a pick list showed.
struct SHOWN {
	std::string title;
	std::vector<std::string> headers, rows;
};

// Runs `action`, closing as cancelled every modal window that comes up meanwhile; returns
// their object names (a message box by its class) and the prompts asked.
std::vector<std::string> OpenedDuring(const std::function<void()>& action)
{
	std::vector<std::string> opened;
	// Declared after `opened`, so it is destroyed first and its handler can't write to a vector
	// that is gone.
	QTimer timer;
	// A modal dialog runs its own event loop inside action(), and the timer keeps firing in that
	// loop. This is what lets the handler reach the dialog while the call that opened it is still
	// blocked.
	QObject::connect(&timer, &QTimer::timeout, [&] {
		QWidget* modal = QApplication::activeModalWidget();
		if(!modal)
			return;
		const QString name = modal->objectName();
		// The pick list gives "ListWin"; a message box without an object name gives its class name
		// instead.
		opened.push_back((name.isEmpty() ? QString(modal->metaObject()->className()) : name).toStdString());
		if(QDialog* dialog = qobject_cast<QDialog*>(modal))
			dialog->reject();
		else
			modal->close();
	});
	// The timer repeats, since closing one modal may let the action open another; each tick deals
	// with the one active at that moment.
	timer.start(10);
	// The history may already hold prompts from earlier actions, so only entries from this index
	// on are reported. They follow the window names in the result, whatever the real order was.
	const size_t prompts = PromptHistory().size();
	action();
	for(size_t i = prompts; i < PromptHistory().size(); i++)
		opened.push_back("prompt " + PromptHistory()[i].title.toStdString());
	return opened;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
struct PICKS : DEVICE_WINDOWS {};

} // namespace

// SelectDeviceCtrl answers the control's number within the device, counted from 1, not the row in
// the list. The two differ as soon as the list leaves controls out.
TEST_F(PICKS, OutputsOnlyListsTheOutputControlsAndAnswersTheChosenNumber)
{
	// The input comes first on purpose. Filtered, Fan and Lamp sit in rows 0 and 1 but are
	// controls 2 and 3, so code that answered row + 1 would give 2 for the lamp and fail.
	DEVICE& d = AddPickDevice("Hall", {{"Door", kInput, 1}, {"Fan", kRelay, -1}, {"Lamp", kLight, 0}});
	SHOWN shown;
	// Armed before the picker is called, because that call returns only once the dialog has ended.
	AnswerNextDialog<WithListWin>([&](WithListWin& w) {
		shown = {w.windowTitle().toStdString(), Headers(w.List()), Rows(w.List())};
		w.List()->setCurrentItem(w.List()->topLevelItem(1));
		if(QPushButton* ok = Control<QPushButton>(w, "ok"))
			ok->click();
	});
	EXPECT_EQ(app->devices->SelectDeviceCtrl(d, true), 3) << "the light is the third control";
	EXPECT_EQ(shown.title, "Select Device Ctrls");
	EXPECT_EQ(shown.headers,
	          (std::vector<std::string>{"Control name", "State", "Value", "Control node", "Description"}));
	// An unknown state shows as active; an inactive one shows nothing.
	EXPECT_EQ(shown.rows, (std::vector<std::string>{"Fan|Active|-1|/Fan|Fan here", "Lamp||0|/Lamp|Lamp here"}));

	// Without the restriction every control is listed, and the row stands for its own.
	AnswerNextDialog<WithListWin>([&](WithListWin& w) {
		shown.rows = Rows(w.List());
		// A double click chooses the row it is given, without OK and without a cursor set here
		// first. Row 0 is now Door, control 1.
		emit w.List()->itemDoubleClicked(w.List()->topLevelItem(0), 0);
	});
	EXPECT_EQ(app->devices->SelectDeviceCtrl(d, false), 1);
	EXPECT_EQ(shown.rows.size(), 3u);
}

// Answer 0 means no choice, which can't clash with a control since their numbers start at 1. The
// device needs two controls here, because with a single relay no list would open.
TEST_F(PICKS, EndingWithoutAChoiceAnswersNothing)
{
	DEVICE& d = AddPickDevice("Hall", {{"Fan", kRelay, 0}, {"Lamp", kLight, 0}});
	struct CASE {
		const char* name;
		// The row to put the cursor on, or -1 for none.
		int cursor;
		const char* button;
	} cases[] = {
	    {"Cancel with a cursor", 1, "cancel"},
	    {"Enter without a cursor", -1, "ok"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		AnswerNextDialog<WithListWin>([&](WithListWin& w) {
			// Passing null also drops a cursor the dialog may have set by itself, so the OK case
			// really has no current row.
			w.List()->setCurrentItem(c.cursor < 0 ? nullptr : w.List()->topLevelItem(c.cursor));
			if(QPushButton* b = Control<QPushButton>(w, c.button))
				b->click();
		});
		EXPECT_EQ(app->devices->SelectDeviceCtrl(d, true), 0);
	}
}

// The list is skipped when the device has one control in all and it qualifies, or when no control
// qualifies. In the second case a notice explains why and the answer is 0.
TEST_F(PICKS, ADeviceWithFewControlsAnswersWithoutAList)
{
	struct CASE {
		const char* name;
		std::vector<CTRL_SPEC> ctrls;
		bool outputsOnly;
		int result;
		std::vector<std::string> opened;
		const char* text; // of the notice, when one is expected
	} cases[] = {
	    {"one input, any control", {{"Door", kInput, 0}}, false, 1, {}, nullptr},
	    {"one relay, outputs only", {{"Fan", kRelay, 0}}, true, 1, {}, nullptr},
	    {"one input, outputs only",
	     {{"Door", kInput, 0}},
	     true,
	     0,
	     {"prompt No Output Control"},
	     "This device does not have any output type controls to activate."},
	    {"two inputs, outputs only",
	     {{"Door", kInput, 0}, {"Window", kInput, 0}},
	     true,
	     0,
	     {"prompt No Output Control"},
	     "This device does not have any output type controls to activate."},
	    {"no controls", {}, false, 0, {"prompt No Ctrls"}, "This device does not have any controls configured."},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		DEVICE& d = AddPickDevice("Porch", c.ctrls);
		// The answer is queued before the call, as the prompt is asked inside it, and only for the
		// cases that expect a notice.
		if(c.text)
			ScriptPromptAnswers({QMessageBox::Close});
		// No case expects -1, so a result that was never assigned can't pass.
		int result = -1;
		EXPECT_EQ(OpenedDuring([&] { result = app->devices->SelectDeviceCtrl(d, c.outputsOnly); }), c.opened);
		EXPECT_EQ(result, c.result);
		if(c.text) {
			// back() on an empty history would be undefined, so a missing prompt has to stop the
			// test here.
			ASSERT_FALSE(PromptHistory().empty());
			EXPECT_EQ(PromptHistory().back().kind, kPromptClose);
			EXPECT_EQ(PromptHistory().back().text.toStdString(), c.text);
		}
		// The next case starts with no devices; `d` must not be used after this.
		ClearDeviceList();
	}
}

// SelectDevice answers an index into DeviceList counted from 0, with -1 for no choice. This
// differs from SelectDeviceCtrl, where 0 means no choice.
TEST_F(PICKS, SelectDeviceListsEveryDeviceUnlessThereIsOnlyOne)
{
	// No devices: the list opens empty and Enter chooses nothing.
	SHOWN shown;
	AnswerNextDialog<WithListWin>([&](WithListWin& w) {
		shown = {w.windowTitle().toStdString(), Headers(w.List()), Rows(w.List())};
		if(QPushButton* ok = Control<QPushButton>(w, "ok"))
			ok->click();
	});
	EXPECT_EQ(app->devices->SelectDevice(), -1);
	EXPECT_EQ(shown.title, "Select Device");
	EXPECT_EQ(shown.headers, (std::vector<std::string>{"Device Name", "IP Address", "Description"}));
	EXPECT_TRUE(shown.rows.empty());

	// One device: chosen at once.
	DEVICE& first = AddPickDevice("Shed", {});
	// The inner check is on the answer, the outer one on the absence of any window or prompt.
	EXPECT_EQ(OpenedDuring([&] { EXPECT_EQ(app->devices->SelectDevice(), 0); }), std::vector<std::string>{});

	// Several: row i is device i; Cancel chooses nothing.
	DEVICE& second = AddPickDevice("Barn", {});
	AnswerNextDialog<WithListWin>([&](WithListWin& w) {
		shown.rows = Rows(w.List());
		w.List()->setCurrentItem(w.List()->topLevelItem(1));
		if(QPushButton* ok = Control<QPushButton>(w, "ok"))
			ok->click();
	});
	EXPECT_EQ(app->devices->SelectDevice(), 1);
	EXPECT_EQ(shown.rows, (std::vector<std::string>{"Shed|" + first.Cfg.IpAdr + "|Shed description",
	                                                "Barn|" + second.Cfg.IpAdr + "|Barn description"}));
	// The cursor is on a valid row here, so the -1 comes from Cancel and not from a missing
	// choice.
	AnswerNextDialog<WithListWin>([&](WithListWin& w) {
		w.List()->setCurrentItem(w.List()->topLevelItem(1));
		if(QPushButton* cancel = Control<QPushButton>(w, "cancel"))
			cancel->click();
	});
	EXPECT_EQ(app->devices->SelectDevice(), -1);
}

TEST_F(PICKS, MenuEntriesGoStraightToTheOnlyDevice)
{
	// Without devices the device list comes up empty, and nothing follows it.
	EXPECT_EQ(OpenedDuring([&] { RunDeviceOp(*app->devices, DEVICE_OP::DeviceCtrls, PICK_FROM::Menu); }),
	          std::vector<std::string>{"ListWin"});
	EXPECT_EQ(OpenedDuring([&] { RunDeviceOp(*app->devices, DEVICE_OP::SetActuator, PICK_FROM::Menu); }),
	          std::vector<std::string>{"ListWin"});

	// An input and an output, so that the two handlers must show different counts: two rows for
	// managing the controls, one for setting an actuator.
	AddPickDevice("Hall", {{"Door", kInput, 0}, {"Fan", kRelay, 0}});
	// Stays -1 if the window never opens, which then fails the check below.
	int rows = -1;
	AnswerNextDialog<WithDeviceControlsWin>([&](WithDeviceControlsWin& w) {
		rows = w.RowCount();
		w.reject();
	});
	RunDeviceOp(*app->devices, DEVICE_OP::DeviceCtrls, PICK_FROM::Menu);
	EXPECT_EQ(rows, 2) << "the device's controls, without a device list first";

	// Set actuator offers the device's output controls only.
	SHOWN shown;
	// The list opens although it has a single row: the device has two controls, and going straight
	// to a control is for a device with just one.
	AnswerNextDialog<WithListWin>([&](WithListWin& w) {
		shown = {w.windowTitle().toStdString(), {}, Rows(w.List())};
		w.reject();
	});
	RunDeviceOp(*app->devices, DEVICE_OP::SetActuator, PICK_FROM::Menu);
	EXPECT_EQ(shown.title, "Select Device Ctrls");
	ASSERT_EQ(shown.rows.size(), 1u);
	// Compares the name column alone; "Fan|" is the first four characters of the joined row.
	EXPECT_EQ(shown.rows[0].substr(0, 4), "Fan|");
}

// The path a new user takes: one device with one lamp, nothing selected, Devices > "Set
// actuator..": no device list, no control list, straight to the lamp's actuation dialog.
TEST_F(PICKS, SetActuatorFromTheMainMenuOpensTheOnlyOutputControl)
{
	DEVICE& d = AddPickDevice("Porch", {{"Lamp", kLight, 0}});
	d.Ctrls[0].LastUpdate = d.Clock().UnixNow(); // fresh: no status query before the dialog
	// Qt keeps the current item and the selection apart, so both are cleared to leave the handler
	// no device to take from the tree.
	app->views.tree->setCurrentItem(nullptr);
	app->views.tree->clearSelection();
	QMenu* menu = app->findChild<QMenu*>("DevicesMenu");
	ASSERT_NE(menu, nullptr);
	// Qt sends this signal when a menu is about to open. Emitting it by hand runs the same slots
	// without putting a popup on screen.
	emit menu->aboutToShow();
	QAction* entry = nullptr;
	for(QAction* action : menu->actions())
		if(GivenText(action) == "Set actuator..")
			entry = action;
	ASSERT_NE(entry, nullptr);
	ASSERT_TRUE(entry->isEnabled());
	std::vector<std::string> opened;
	std::string title;
	// Accepts any modal widget, so a wrong window is reported by its name instead of being
	// presumed to have the right class.
	AnswerNextModal([&](QWidget* modal) {
		opened.push_back(modal->objectName().toStdString());
		title = modal->windowTitle().toStdString();
		if(QDialog* dialog = qobject_cast<QDialog*>(modal))
			dialog->reject();
	});
	entry->trigger();
	EXPECT_EQ(opened, std::vector<std::string>{"ActuateControlWin"});
	EXPECT_EQ(title, "Actuate Device Control Lamp");
	EXPECT_TRUE(PromptHistory().empty());
}

// The number in the key decides. For Hall's three controls 0 is the device, 1 to 3 are controls
// and 4 names nothing. From the status list a device key is enough for SetActuator, which then
// asks for one of the two outputs, but opens nothing for DeviceCtrls.
TEST_F(PICKS, HandlersOpenWhatTheKeyNamesAndNothingForAStaleOrOutOfRangeKey)
{
	DEVICE& d = AddPickDevice("Hall", {{"Door", kInput, 0}, {"Fan", kRelay, 0}, {"Lamp", kLight, 0}});
	DEVICE* gone = &AddPickDevice("Gone", {{"Fan", kRelay, 0}});
	// Both keys are made while the device is alive. After Remove the pointer is dead, and only
	// these strings are used.
	const std::string staleKey = DeviceCtrlKey(gone, 0);
	const std::string staleCtrlKey = DeviceCtrlKey(gone, 1);
	DeviceList.Remove(gone);

	QTreeWidgetItem* root = app->views.tree->topLevelItem(0);
	// Puts the key where the handlers look for it, in the user role of column 0 of the current
	// item. The nodes belong to the root and pile up over the cases; only the newest is current.
	auto onTree = [&](const std::string& key) {
		QTreeWidgetItem* node = new QTreeWidgetItem(root);
		node->setData(0, Qt::UserRole, QString::fromStdString(key));
		app->views.tree->setCurrentItem(node);
	};
	// The list is emptied first, so the test's row is its only one and is owned by the list.
	auto onStatus = [&](const std::string& key) {
		app->views.statusList->clear();
		QTreeWidgetItem* row = new QTreeWidgetItem(app->views.statusList);
		row->setData(0, Qt::UserRole, QString::fromStdString(key));
		app->views.statusList->setCurrentItem(row);
	};
	const std::vector<std::string> nothing;
	struct CASE {
		const char* name;
		DEVICE_OP op;
		bool status; // the key sits on the status list's cursor row, else on the tree's
		std::string key;
		std::vector<std::string> opened;
	} cases[] = {
	    {"tree: a device manages its controls",
	     DEVICE_OP::DeviceCtrls,
	     false,
	     DeviceCtrlKey(&d, 0),
	     {"DeviceControlsWin"}},
	    {"tree: a device no longer there", DEVICE_OP::DeviceCtrls, false, staleKey, nothing},
	    {"tree: a control of a device no longer there", DEVICE_OP::DeviceCtrls, false, staleCtrlKey, nothing},
	    {"tree: a control past the last", DEVICE_OP::DeviceCtrls, false, DeviceCtrlKey(&d, 4), nothing},
	    {"status: set actuator on a control",
	     DEVICE_OP::SetActuator,
	     true,
	     DeviceCtrlKey(&d, 2),
	     {"ActuateControlWin"}},
	    {"status: a device asks for an output control",
	     DEVICE_OP::SetActuator,
	     true,
	     DeviceCtrlKey(&d, 0),
	     {"ListWin"}},
	    {"status: set actuator, a device no longer there", DEVICE_OP::SetActuator, true, staleKey, nothing},
	    {"status: set actuator, a control past the last", DEVICE_OP::SetActuator, true, DeviceCtrlKey(&d, 4), nothing},
	    {"status: set actuator, a number too large to read", DEVICE_OP::SetActuator, true,
	     DeviceCtrlKey(&d, 0) + ">99999999999", nothing},
	    {"status: controls of a device no longer there", DEVICE_OP::DeviceCtrls, true, staleCtrlKey, nothing},
	    {"status: controls, a control past the last", DEVICE_OP::DeviceCtrls, true, DeviceCtrlKey(&d, 4), nothing},
	    {"status: controls, a device key names no control", DEVICE_OP::DeviceCtrls, true, DeviceCtrlKey(&d, 0),
	     nothing},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		if(c.status)
			onStatus(c.key);
		else
			onTree(c.key);
		const PICK_FROM from = c.status ? PICK_FROM::Status : PICK_FROM::Tree;
		EXPECT_EQ(OpenedDuring([&] { RunDeviceOp(*app->devices, c.op, from); }), c.opened);
	}
	// Without a status row the status handlers do nothing either.
	app->views.statusList->clear();
	EXPECT_EQ(OpenedDuring([&] { RunDeviceOp(*app->devices, DEVICE_OP::SetActuator, PICK_FROM::Status); }), nothing);
	EXPECT_EQ(OpenedDuring([&] { RunDeviceOp(*app->devices, DEVICE_OP::DeviceCtrls, PICK_FROM::Status); }), nothing);
}

// The key counts controls from 1 and the index from 0, so ">2" gives index 1. Index -1 has two
// meanings: with a device returned the key names the device itself, with null it names nothing. A
// caller therefore has to check the pointer too. The number 2147483647 still fits a 32-bit int and
// fails on the range, while 99999999999 doesn't fit at all.
TEST_F(PICKS, KeysNameAControlIndexOnlyWithinTheDevicesControls)
{
	DEVICE& d = AddPickDevice("Hall", {{"Door", kInput, 0}, {"Fan", kRelay, 0}});
	const std::string key = DeviceCtrlKey(&d, 0);
	struct CASE {
		const char* name;
		std::string key;
		bool found;
		int index;
	} cases[] = {
	    {"the device", key, true, -1},
	    {"number 0 names the device", key + ">0", true, -1},
	    {"the first control", key + ">1", true, 0},
	    {"the last control", key + ">2", true, 1},
	    {"past the last control", key + ">3", false, -1},
	    {"far past it", key + ">2147483647", false, -1},
	    {"too large to read", key + ">99999999999", false, -1},
	    {"zeros before a number", key + ">0002", true, 1},
	    {"no device part", ">1", false, -1},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// No case expects 7, so a call that leaves the index untouched fails even where -1 is due.
		int index = 7;
		DEVICE* found = DeviceCtrlIndexFromKey(c.key, index);
		EXPECT_EQ(found, c.found ? &d : nullptr);
		EXPECT_EQ(index, c.index);
	}
}
