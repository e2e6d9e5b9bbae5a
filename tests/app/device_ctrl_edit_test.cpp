// A control's settings as the main window edits them: what is stored on Enter, what a new
// control takes from its resource, when the configuration and the layout are written, and
// that Cancel or a refused Enter leave the device as it was.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "app/app.h"
#include "app/devices_controller.h"
#include "app/core/window_layout.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"
#include "ui/devices/with_control_device_win.h"

namespace {

using EDIT = std::function<void(WithControlDeviceWin&)>;

// In the tests below, interface ends up as the description of a new control and format as its
// ReqFormat.
COAP_RESOURCE Resource(const std::string& path, const std::string& interface, int format, bool observable)
{
	COAP_RESOURCE r;
	r.Path = path;
	r.Interface = interface;
	r.ContentFormat = format;
	r.Observable = observable;
	return r;
}

// The main window once its start-up step has run, so that a device added afterwards stays
// stopped and sends nothing.
APP& Started(APP_FIXTURE& f)
{
	APP& app = f.Open({}, true);
	// The first log line is taken as the sign that the start-up step has run. An ASSERT macro
	// cannot be used here because it returns without a value, so a timeout is recorded as a
	// failure and the test goes on.
	EXPECT_TRUE(
	    QtWaitUntil([&] { return !f.LogLines().empty(); }, std::chrono::seconds(10), std::chrono::milliseconds(5)));
	return app;
}

// A device in the list and in the tree, with one relay "Lamp" on /lamp.
struct DEVICE_SETUP {
	// Members are initialised in the order they are declared. The fixture must come before app,
	// which is opened from it, and before device, which is added once start-up has run.
	APP_FIXTURE f;
	APP& app;
	DEVICE& device;

	DEVICE_SETUP() : app(Started(f)), device(*DeviceList.Add())
	{
		device.Cfg.Name = "Porch";
		device.Cfg.IpAdr = "127.0.0.5";
		DEVICE_CTRL& lamp = device.AddCtrl();
		lamp.Cfg.Name = "Lamp";
		lamp.Cfg.Node = "/lamp";
		// 4 is the relay class, as the last test confirms by name. Rows that choose another type
		// start from this one.
		lamp.Cfg.Type = 4;
		lamp.Cfg.UpdatePeriod = 60;
		// The tree node is added after the device and its control are filled in, so it can be
		// built from their names.
		app.devices->AddDeviceNode(device);
		// The prompt history is shared by the whole test program, so it is emptied here to let a
		// test count from zero.
		ClearPromptHistory();
	}
	// This body runs before the members are destroyed, so the device leaves the list while the
	// application still exists.
	~DEVICE_SETUP() { DeviceList.Remove(&device); }

	// Opens the settings of control `index` (or a new control), makes the edit and presses
	// `button`.
	void Edit(int index, bool isNew, const EDIT& edit, const char* button = "ok")
	{
		// The answer is set up before the dialog opens, because EditDeviceCtrl comes back only
		// after the dialog has closed. That is also why the lambda may hold edit and button by
		// reference.
		AnswerNextDialog<WithControlDeviceWin>([&](WithControlDeviceWin& d) {
			edit(d);
			if(QPushButton* b = Control<QPushButton>(d, button))
				b->click();
		});
		app.devices->EditDeviceCtrl(device, nullptr, index, isNew);
	}

	QString TreeText(int ctrl) const
	{
		QTreeWidgetItem* node = app.views.tree->topLevelItem(0)->child(0);
		// The device is the first child of the first top-level item, and its controls are the
		// children below it. A missing row gives an empty string, so the comparison fails without
		// a null access.
		return node && ctrl < node->childCount() ? node->child(ctrl)->text(0) : QString();
	}
};

void ChooseEntry(WithControlDeviceWin& d, const char* list, const char* entry)
{
	QComboBox* box = Control<QComboBox>(d, list);
	ASSERT_NE(box, nullptr);
	const int index = box->findText(entry);
	// findText gives -1 for an unknown entry, and passing that on would clear the choice. The
	// assertion leaves this helper only; the calling edit continues.
	ASSERT_GE(index, 0) << entry;
	box->setCurrentIndex(index);
}

// Types `text` into the level field `name`.
void SetLevel(WithControlDeviceWin& d, const char* name, const QString& text)
{
	QAbstractSpinBox* field = Control<QAbstractSpinBox>(d, name);
	ASSERT_NE(field, nullptr);
	// QAbstractSpinBox has no setter for a value, so the text goes into its inner line edit, as if
	// typed. This works for whole and decimal fields alike.
	field->findChild<QLineEdit*>()->setText(text);
}

void ExpectLevelsEnabled(WithControlDeviceWin& d, bool upper, bool lower, bool hysteresis)
{
	EXPECT_EQ(Control<QWidget>(d, "UpperLevel")->isEnabled(), upper);
	EXPECT_EQ(Control<QWidget>(d, "LowerLevel")->isEnabled(), lower);
	EXPECT_EQ(Control<QWidget>(d, "Hysteresis")->isEnabled(), hysteresis);
}

} // namespace

TEST(EditDeviceCtrl, SavesOnlyWhatChangedAndOnlyOnce)
{
	DEVICE_SETUP s;
	const int saves = s.app.store.cfgSaves;
	// Every run stores its placement; the layout file is written exactly when that changed
	// the slot.
	auto edit = [&](const EDIT& change, const char* button = "ok") {
		// A copy is needed, since the run overwrites the slot it is compared with.
		const std::string before = s.app.layout[kControlDeviceWin];
		const int layoutSaves = s.app.store.layoutSaves;
		s.Edit(0, false, change, button);
		EXPECT_FALSE(s.app.layout[kControlDeviceWin].empty());
		EXPECT_EQ(s.app.store.layoutSaves - layoutSaves, s.app.layout[kControlDeviceWin] != before ? 1 : 0);
	};
	edit([](WithControlDeviceWin&) {});
	EXPECT_EQ(s.app.store.cfgSaves, saves) << "nothing changed";
	EXPECT_EQ(s.device.KeepAliveCountdown, 0);

	edit([](WithControlDeviceWin& d) { SetLevel(d, "LowerLevel", "-2"); });
	EXPECT_EQ(s.device.Ctrls[0].Cfg.LowerLevel, -2);
	EXPECT_EQ(s.app.store.cfgSaves, saves + 1);

	edit([](WithControlDeviceWin& d) { Control<QLineEdit>(d, "Name")->setText("Porch light"); }, "cancel");
	EXPECT_EQ(s.device.Ctrls[0].Cfg.Name, "Lamp") << "Cancel stores nothing";
	EXPECT_EQ(s.app.store.cfgSaves, saves + 1);

	// Name and node change in one run and cost one save: the total is 2 because the level edit
	// above made the first.
	edit([](WithControlDeviceWin& d) {
		Control<QLineEdit>(d, "Name")->setText("Porch light");
		d.SetNodeText("/light");
	});
	EXPECT_EQ(s.device.Ctrls[0].Cfg.Name, "Porch light");
	EXPECT_EQ(s.device.Ctrls[0].Cfg.Node, "/light");
	EXPECT_EQ(s.device.KeepAliveCountdown, 1) << "a new node is asked for at the next step";
	EXPECT_EQ(s.TreeText(0), "Porch light") << "the tree shows the new name";
	EXPECT_EQ(s.app.store.cfgSaves, saves + 2);
}

TEST(EditDeviceCtrl, StoresTheEnteredSettings)
{
	struct ROW {
		const char* what;
		EDIT edit;
		std::function<void(const DEVICE_CTRL&)> check;
	};
	// Each row pairs an edit in the open dialog with a check of the control after Enter. The entry
	// text need not be the stored value: "4 hour" becomes 4 * 3600 = 14400 seconds.
	const ROW rows[] = {
	    {"levels 10 and 20 are stored as 10 and 10",
	     [](WithControlDeviceWin& d) {
		     SetLevel(d, "UpperLevel", "10");
		     SetLevel(d, "LowerLevel", "20");
	     },
	     [](const DEVICE_CTRL& c) {
		     // The lower level is cut down to the upper one; the two are not swapped.
		     EXPECT_EQ(c.Cfg.UpperLevel, 10);
		     EXPECT_EQ(c.Cfg.LowerLevel, 10);
	     }},
	    {"the entry of Cel stores Cel",
	     [](WithControlDeviceWin& d) { ChooseEntry(d, "Units", "Cel (degrees Celsius)"); },
	     [](const DEVICE_CTRL& c) { EXPECT_EQ(c.Cfg.Units, "Cel"); }},
	    {"4 hour stores 14400 and waits as long for the next query",
	     [](WithControlDeviceWin& d) { ChooseEntry(d, "UpdatePeriod", "4 hour"); },
	     [](const DEVICE_CTRL& c) {
		     EXPECT_EQ(c.Cfg.UpdatePeriod, 14400);
		     EXPECT_EQ(c.StatusCountdown, 14400);
	     }},
	    {"Automatic stores -1 and queries again in the automatic period",
	     [](WithControlDeviceWin& d) { ChooseEntry(d, "UpdatePeriod", "Automatic"); },
	     [](const DEVICE_CTRL& c) {
		     EXPECT_EQ(c.Cfg.UpdatePeriod, -1);
		     // The stored -1 only marks the automatic choice, so the countdown cannot be copied
		     // from it and gets 65 seconds instead.
		     EXPECT_EQ(c.StatusCountdown, 65);
	     }},
	    {"range input enables all three level fields",
	     [](WithControlDeviceWin& d) {
		     // Output comes first because it switches the three fields off. Their being enabled
		     // afterwards is then the work of Range input and not left from the relay.
		     ChooseEntry(d, "Type", "Output");
		     ChooseEntry(d, "Type", "Range input");
		     ExpectLevelsEnabled(d, true, true, true);
	     },
	     [](const DEVICE_CTRL& c) { EXPECT_EQ(c.Cfg.Type, 6); }},
	    {"output disables them",
	     [](WithControlDeviceWin& d) {
		     ChooseEntry(d, "Type", "Output");
		     ExpectLevelsEnabled(d, false, false, false);
	     },
	     [](const DEVICE_CTRL& c) { EXPECT_EQ(c.Cfg.Type, 3); }},
	    {"counter changes nothing",
	     [](WithControlDeviceWin& d) {
		     // Analog input leaves upper level and hysteresis on and the lower level off. Counter
		     // must keep that pattern, while the type itself is still stored as 8.
		     ChooseEntry(d, "Type", "Analog input");
		     ChooseEntry(d, "Type", "Counter");
		     ExpectLevelsEnabled(d, true, false, true);
	     },
	     [](const DEVICE_CTRL& c) { EXPECT_EQ(c.Cfg.Type, 8); }},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		// A fresh setup for each row keeps one edit from showing up in the next row's values or
		// save count.
		DEVICE_SETUP s;
		const int saves = s.app.store.cfgSaves;
		// 7 differs from the expected 14400 and 65, so a countdown left untouched would be
		// noticed.
		s.device.Ctrls[0].StatusCountdown = 7;
		s.Edit(0, false, row.edit);
		ASSERT_EQ(s.device.Ctrls.size(), 1u);
		row.check(s.device.Ctrls[0]);
		EXPECT_EQ(s.app.store.cfgSaves, saves + 1);
	}
}

TEST(EditDeviceCtrl, AnEmptyNodeIsRefusedAndCancelCreatesNothing)
{
	DEVICE_SETUP s;
	const int saves = s.app.store.cfgSaves;
	// The answer must be waiting before Enter is pressed, because the refusal opens a prompt
	// inside that click.
	ScriptPromptAnswers({QMessageBox::Close});
	bool stillOpen = false;
	s.Edit(
	    0, true,
	    [&](WithControlDeviceWin& d) {
		    Control<QLineEdit>(d, "Name")->setText("Heater");
		    // Enter is pressed within the edit so that the dialog can be examined after the
		    // refusal. Edit then presses Cancel, which closes it.
		    Control<QPushButton>(d, "ok")->click();
		    stillOpen = d.isVisible();
		    EXPECT_EQ(Control<QLineEdit>(d, "Name")->text(), "Heater") << "the input stays";
		    EXPECT_EQ(s.device.Ctrls.size(), 1u) << "nothing created yet";
	    },
	    "cancel");
	EXPECT_TRUE(stillOpen);
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].title, "Empty Node");
	EXPECT_EQ(PromptHistory()[0].text, "You must enter a Control resource node.");
	EXPECT_EQ(s.device.Ctrls.size(), 1u) << "Cancel creates nothing";
	EXPECT_EQ(s.app.store.cfgSaves, saves);

	// An existing control is refused the same way and keeps its node.
	ScriptPromptAnswers({QMessageBox::Close});
	s.Edit(
	    0, false,
	    [](WithControlDeviceWin& d) {
		    d.SetNodeText("");
		    Control<QPushButton>(d, "ok")->click();
	    },
	    "cancel");
	EXPECT_EQ(s.device.Ctrls[0].Cfg.Node, "/lamp");
	// The history was not emptied in between, so this refusal is the second entry.
	EXPECT_EQ(PromptHistory().size(), 2u);
	EXPECT_EQ(s.app.store.cfgSaves, saves);
}

TEST(EditDeviceCtrl, ANewControlTakesItsResourcesTextAndFormat)
{
	DEVICE_SETUP s;
	// /power appears twice with formats 50 and 60 to show which one a control gets. /quiet is not
	// observable and must be missing from the list.
	s.device.Resources = {Resource("/lamp", "actuator", 0, true), Resource("/power", "meter", 50, true),
	                      Resource("/power", "meter", 60, true), Resource("/quiet", "hidden", 40, false)};
	const int saves = s.app.store.cfgSaves;
	s.Edit(0, true, [](WithControlDeviceWin& d) {
		QComboBox* node = Control<QComboBox>(d, "Node");
		EXPECT_EQ(node->count(), 3) << "only the observable resources";
		// Index 1 is the first /power, with format 50. The format is looked up by path, not by
		// list position, so the later entry's 60 is what arrives.
		node->setCurrentIndex(1);
	});
	ASSERT_EQ(s.device.Ctrls.size(), 2u);
	const DEVICE_CTRL& c = s.device.Ctrls[1];
	EXPECT_EQ(c.ID, 2);
	EXPECT_EQ(c.Cfg.Node, "/power");
	// No name was typed, so one is made from the new control's ID, 2. The hand-typed node further
	// down matches no resource, and there the name stays empty.
	EXPECT_EQ(c.Cfg.Name, "Resource #2");
	EXPECT_EQ(c.Cfg.Discription, "meter");
	EXPECT_EQ(c.ReqFormat, 60) << "the last resource of that path";
	EXPECT_TRUE(c.Observable);
	EXPECT_EQ(s.device.KeepAliveCountdown, 1);
	EXPECT_EQ(s.TreeText(1), "Resource #2");
	EXPECT_EQ(s.app.store.cfgSaves, saves + 1);

	// Typed by hand, a node no resource has leaves the defaults.
	s.Edit(0, true, [](WithControlDeviceWin& d) { d.SetNodeText("/other"); });
	ASSERT_EQ(s.device.Ctrls.size(), 3u);
	EXPECT_EQ(s.device.Ctrls[2].ReqFormat, 0);
	EXPECT_FALSE(s.device.Ctrls[2].Observable);
	EXPECT_EQ(s.device.Ctrls[2].Cfg.Name, "");
}

TEST(EditDeviceCtrl, IpsoNodesShowByNameAndKeepTheirIds)
{
	DEVICE_SETUP s;
	s.device.Cfg.UseIpso = true;
	s.device.Ctrls[0].Cfg.Node = "/3303/0/5700";
	s.device.Resources = {Resource("/3303/0/5700", "temp", 0, true), Resource("/3311/0/5850", "light", 50, true)};
	const int saves = s.app.store.cfgSaves;
	QString shown;
	// The edit only reads the text before Enter is pressed. The shown names must turn back into
	// the same ids, or this run would count as a change and save.
	s.Edit(0, false, [&](WithControlDeviceWin& d) { shown = d.NodeText(); });
	EXPECT_EQ(shown, "/temperature sensor/0/sensor value");
	EXPECT_EQ(s.device.Ctrls[0].Cfg.Node, "/3303/0/5700");
	EXPECT_EQ(s.app.store.cfgSaves, saves) << "the name form stands for the stored node";

	// Entry 1 is /3311/0/5850. Unlike the earlier tests, this one gives an existing control a
	// resource's format.
	s.Edit(0, false, [](WithControlDeviceWin& d) { Control<QComboBox>(d, "Node")->setCurrentIndex(1); });
	EXPECT_EQ(s.device.Ctrls[0].Cfg.Node, "/3311/0/5850");
	EXPECT_EQ(s.device.Ctrls[0].ReqFormat, 50) << "the node taken from a resource brings its format";
	EXPECT_EQ(s.app.store.cfgSaves, saves + 1);
}

TEST(EditDeviceCtrl, ATypeOutsideTheClassesIndexesNothing)
{
	DEVICE_SETUP s;
	// The values lie below the range, just past its end and far beyond it.
	for(int type : {-7, kCtrlClassCount, 1000}) {
		SCOPED_TRACE(type);
		DEVICE_CTRL& c = s.device.Ctrls[0];
		// The type is set again in each round because the Enter below replaces it with -1.
		c.Cfg.Type = type;
		EXPECT_EQ(GetCtrlImage(c, false), IMAGECLASS::ControlDevice);
		EXPECT_EQ(GetCtrlImage(c, true), IMAGECLASS::ControlDeviceActive);
		EXPECT_EQ(DEVICES_CONTROLLER::CtrlClassName(type), "");
		// Starting from 0, a valid index, means that -1 can only have come from the dialog.
		int shown = 0;
		s.Edit(0, false, [&](WithControlDeviceWin& d) { shown = Control<QComboBox>(d, "Type")->currentIndex(); });
		EXPECT_EQ(shown, -1) << "no type chosen";
		EXPECT_EQ(c.Cfg.Type, -1) << "stored as none chosen";
	}
	// A type inside the range still gives its name, so the empty names above are due to the range
	// check.
	EXPECT_EQ(DEVICES_CONTROLLER::CtrlClassName(4), "Relay");
}
