// Every dialog with fields opens with the keyboard focus in its first one, so that typing at
// once goes somewhere.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <functional>
#include <memory>

#include "ui/automation/with_basic_win.h"
#include "ui/automation/with_rule_win.h"
#include "ui/automation/with_rules_win.h"
#include "ui/common/first_field.h"
#include "ui/devices/with_actuate_control_win.h"
#include "ui/devices/with_actuate_group_win.h"
#include "ui/devices/with_control_device_win.h"
#include "ui/devices/with_device_edit_win.h"
#include "ui/devices/with_discovery_settings_win.h"
#include "ui/devices/with_edit_multicasts_win.h"
#include "ui/devices/with_manage_devices_win.h"
#include "ui/devices/with_query_device_win.h"
#include "ui/maps/with_map_win.h"
#include "ui/settings/with_app_settings_win.h"
#include "ui/settings/with_export_win.h"
#include "ui/settings/with_log_settings_win.h"
#include "ui/settings/with_sql_settings_win.h"
#include "ui/settings/with_sys_tray_settings_win.h"

namespace {

// Switches the focus handling on for the test that holds it. The owner is a member, so it exists
// before the constructor body passes it on and lives as long as the watch. Declare a watch before
// showing a dialog, as the focus is expected to be set by the time show() returns.
struct FOCUS_WATCH {
	QObject owner;
	FOCUS_WATCH() { InstallFirstFieldFocus(&owner); }
};

TEST(DialogFocus, EachDialogOpensInItsFirstField)
{
	FOCUS_WATCH watch;
	// The dialogs take different constructor arguments, so each case holds a function that builds
	// one. This also delays construction until the loop reaches the case, so only one dialog
	// exists at a time.
	struct CASE {
		const char* name;
		std::function<std::unique_ptr<QDialog>()> make;
	};
	// A new dialog with fields needs an entry here to be covered, since nothing collects them by
	// itself.
	const CASE cases[] = {
	    {"New device",
	     [] { return std::make_unique<WithDeviceEditWin>(DEVICE_CFG{}, std::vector<NETIF_ENTRY>{}, false); }},
	    {"control settings",
	     [] { return std::make_unique<WithControlDeviceWin>(CTRL_CFG{}, CTRL_SETTINGS_CONTEXT{}); }},
	    {"actuate a control", [] { return std::make_unique<WithActuateControlWin>(ACTUATE_SETTINGS{}); }},
	    {"actuate a group",
	     [] {
		     return std::make_unique<WithActuateGroupWin>(std::vector<std::string>{"Lights", "Heat"});
	     }},
	    {"query a device", [] { return std::make_unique<WithQueryDeviceWin>(std::vector<std::string>{"/lamp"}); }},
	    {"manage devices", [] { return std::make_unique<WithManageDevicesWin>(std::vector<DEVICE_ROW>{}); }},
	    {"multicast settings", [] { return std::make_unique<WithEditMulticastsWin>(DISCOVER_NET{}); }},
	    {"discovery settings", [] { return std::make_unique<WithDiscoverySettingsWin>(true, DISCOVERY_CFG{}); }},
	    {"rule", [] { return std::make_unique<WithRuleWin>(RULE{}, false, std::vector<RULE_DEVICE_CHOICE>{}); }},
	    {"rules", [] { return std::make_unique<WithRulesWin>(std::vector<RULE_ROW>{}); }},
	    {"BASIC", [] { return std::make_unique<WithBasicWin>("10 x = 1"); }},
	    {"layout", [] { return std::make_unique<WithMapWin>("Layout", MAP_LAYOUT_CFG{}, "Maps"); }},
	    {"application settings", [] { return std::make_unique<WithAppSettingsWin>(APP_CFG{}, true); }},
	    {"tray settings", [] { return std::make_unique<WithSysTraySettingsWin>(APP_CFG{}); }},
	    {"log export", [] { return std::make_unique<WithExportWin>(LOG_EXPORT{}); }},
	    {"log settings", [] { return std::make_unique<WithLogSettingsWin>(LOG_SETTINGS{}); }},
	    {"SQL settings", [] { return std::make_unique<WithSqlSettingsWin>(SQL_CFG{}, false); }},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<QDialog> dialog = c.make();
		dialog->show();
		// For a window, focusWidget() gives the child that will have the focus once the window is
		// active, so the test does not depend on the desktop activating it.
		QWidget* focus = dialog->focusWidget();
		ASSERT_NE(focus, nullptr);
		// Qt may give the first focus to a push button, where typed text would be lost, so this is
		// checked separately and names the button.
		EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr) << "on the button " << focus->objectName().toStdString();
		// The expected widget comes from FirstFieldOf(), so the cases need no field names and keep
		// working when a dialog's first field changes.
		EXPECT_EQ(focus, FirstFieldOf(dialog.get()))
		    << focus->metaObject()->className() << " " << focus->objectName().toStdString();
	}
}

TEST(DialogFocus, FirstTypingGoesIntoTheNameOfANewDevice)
{
	FOCUS_WATCH watch;
	WithDeviceEditWin dialog(DEVICE_CFG{}, {}, false);
	dialog.show();
	// The cast gives null for any widget other than a line edit, so the check below covers both a
	// missing focus and a focus in the wrong kind of control.
	QLineEdit* field = qobject_cast<QLineEdit*>(dialog.focusWidget());
	ASSERT_NE(field, nullptr) << "the focus is in a text field";
}

// What a dialog chose itself stays, and a message box keeps the focus on its button.
TEST(DialogFocus, AFocusChosenByTheDialogOrAPromptStays)
{
	FOCUS_WATCH watch;
	QDialog dialog;
	// Both fields belong to the dialog through their parent, so they are deleted with it.
	QLineEdit* first = new QLineEdit(&dialog);
	QLineEdit* second = new QLineEdit(&dialog);
	// The focus is chosen before show(), as a dialog would do in its constructor, and must survive
	// the handling that runs on showing.
	second->setFocus();
	dialog.show();
	EXPECT_EQ(dialog.focusWidget(), second);
	// The first field is still the other one, which proves that the focus was left alone and did
	// not just happen to match.
	EXPECT_EQ(FirstFieldOf(&dialog), first);

	QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
	box.setDefaultButton(QMessageBox::No);
	// The check box gives the message box something that could pass for a first field; without it
	// the check below would prove nothing. The box takes ownership of it.
	box.setCheckBox(new QCheckBox("again"));
	box.show();
	// With the focus on the check box, Return or Space would no longer go to the default button
	// No.
	EXPECT_NE(qobject_cast<QAbstractButton*>(box.focusWidget()), box.checkBox());
}

} // namespace
