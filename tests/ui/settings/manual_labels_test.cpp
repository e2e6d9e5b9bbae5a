// Every window label a manual topic names in bold is one the windows that topic serves
// show: a button, a field's label, a box's title, a column, an entry of a drop list, a tool
// button's tip or the window's title. Menu paths are set in italics and not checked here.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <regex>
#include <set>

#include "maps/map_layouts.h"
#include "tests/ui/settings/manual_text.h"
#include "ui/automation/with_basic_win.h"
#include "ui/automation/with_rule_win.h"
#include "ui/automation/with_rules_win.h"
#include "ui/devices/with_control_device_win.h"
#include "ui/devices/with_device_chart_av_win.h"
#include "ui/devices/with_device_chart_win.h"
#include "ui/devices/with_device_controls_win.h"
#include "ui/devices/with_device_count_win.h"
#include "ui/devices/with_device_edit_win.h"
#include "ui/devices/with_devices_found_win.h"
#include "ui/devices/with_discovery_settings_win.h"
#include "ui/devices/with_edit_multicasts_win.h"
#include "ui/devices/with_manage_devices_win.h"
#include "ui/devices/with_network_adapters_win.h"
#include "ui/devices/with_network_settings_win.h"
#include "ui/devices/with_query_device_win.h"
#include "ui/devices/with_show_query_device_win.h"
#include "ui/maps/with_map_device_win.h"
#include "ui/maps/with_map_editor.h"
#include "ui/maps/with_map_win.h"
#include "ui/maps/with_maps_win.h"
#include "ui/settings/with_app_settings_win.h"
#include "ui/settings/with_device_info_win.h"
#include "ui/settings/with_log_settings_win.h"
#include "ui/settings/with_sql_settings_win.h"

namespace {

using WINDOW = std::function<std::unique_ptr<QWidget>()>;

// A label as the user reads it: no mnemonic ampersand, no trailing colon, single blanks.
std::string Plain(QString text)
{
	// The order matters: removing the ampersand can leave a double blank, which simplified() then
	// closes, and the last trim drops a blank left before the colon. "&Name :" becomes "Name".
	// Labels from the manual pass through here too, so both sides are compared in the same form.
	text.remove('&');
	text = text.simplified();
	if(text.endsWith(':'))
		text.chop(1);
	return text.trimmed().toStdString();
}

void AddTexts(QWidget& window, std::set<std::string>& out)
{
	// Many widgets have no tip or text, and an empty entry would let an empty label in the manual
	// pass.
	auto add = [&](const QString& text) {
		if(!text.isEmpty())
			out.insert(Plain(text));
	};
	// findChildren returns descendants but not the window itself, so its title is added
	// separately.
	add(window.windowTitle());
	// The search goes through all levels, so widgets inside group boxes and nested panels are
	// reached. The casts are independent ifs because the tip is read for every widget and the rest
	// depends on its class.
	for(QWidget* w : window.findChildren<QWidget*>()) {
		add(w->toolTip());
		if(auto* label = qobject_cast<QLabel*>(w))
			add(label->text());
		if(auto* button = qobject_cast<QAbstractButton*>(w))
			add(button->text());
		if(auto* box = qobject_cast<QGroupBox*>(w))
			add(box->title());
		if(auto* list = qobject_cast<QComboBox*>(w))
			for(int i = 0; i < list->count(); i++)
				add(list->itemText(i));
		// A view may have no model yet, hence the check before its columns are read. A column
		// without a header gives an empty string, which add drops.
		if(auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
			for(int c = 0; c < view->model()->columnCount(); c++)
				add(view->model()->headerData(c, Qt::Horizontal).toString());
	}
	// Actions are not widgets, so the loop above does not meet them and tool button texts need
	// this second pass.
	for(QAction* action : window.findChildren<QAction*>()) {
		add(action->text());
		add(action->toolTip());
	}
}

// The texts of the window, also those its buttons show as the cursor moves over each row.
std::set<std::string> Texts(QWidget& window)
{
	std::set<std::string> out;
	// The first pass covers windows without a tree or with an empty one, for which the loop below
	// adds nothing.
	AddTexts(window, out);
	for(QTreeWidget* tree : window.findChildren<QTreeWidget*>())
		for(int r = 0; r < tree->topLevelItemCount(); r++) {
			// Changing the current item runs the window's handlers at once, so a caption that
			// depends on the row is already updated when the texts are read again. The set simply
			// absorbs the repeats.
			tree->setCurrentItem(tree->topLevelItem(r));
			AddTexts(window, out);
		}
	return out;
}

// W is named by the caller and the argument types are deduced, which is why callers pass
// QString(...) or std::string(...) rather than bare literals: a literal would be stored as a
// pointer.
template <class W, class... A>
WINDOW Make(A... args)
{
	// The arguments are captured by copy, so the factory can be called after Served has returned.
	// No window is built until then, and each call builds a new one owned by the caller.
	return [=] { return std::unique_ptr<QWidget>(new W(args...)); };
}

// One row has its flag set and the other has it clear, so stepping through them in Texts collects
// the captions for both states.
std::vector<NETWORK_ROW> TwoAdapters()
{
	NETWORK_ROW on{"eth0", true, "10.0.0.5", 2, "LAN", 0};
	NETWORK_ROW off{"wlan0", false, "10.0.1.5", 3, "WLAN", 1};
	return {on, off};
}

MAP_LAYOUT& EmptyLayout()
{
	// The static lives to the end of the program, so the layout behind the reference outlasts any
	// editor built on it.
	static MAP_LAYOUT layout;
	return layout;
}

struct TOPIC_WINDOWS {
	const char* subject;
	std::vector<WINDOW> windows;
};

std::vector<TOPIC_WINDOWS> Served()
{
	// Factories used by several topics are named here and copied into the table. The topics share
	// the recipe, not a window, so nothing done to one window carries over to another topic.
	const WINDOW deviceEdit = Make<WithDeviceEditWin>(DEVICE_CFG{}, std::vector<NETIF_ENTRY>{}, true);
	const WINDOW settingsForm = Make<WithDiscoverySettingsWin>(true, DISCOVERY_CFG{});
	const WINDOW scanningForm = Make<WithDiscoverySettingsWin>(false, DISCOVERY_CFG{});
	const WINDOW adapters = Make<WithNetworkAdaptersWin>(std::vector<ADAPTER_OFFER>{});
	const WINDOW multicasts = Make<WithEditMulticastsWin>(DISCOVER_NET{});
	const WINDOW devices = Make<WithManageDevicesWin>(std::vector<DEVICE_ROW>{});
	const WINDOW found = Make<WithDevicesFoundWin>(std::vector<FOUND_ROW>{});
	const WINDOW controls = Make<WithDeviceControlsWin>(std::vector<CONTROL_ROW>{});
	const WINDOW control = Make<WithControlDeviceWin>(CTRL_CFG{}, CTRL_SETTINGS_CONTEXT{});
	const WINDOW layout = Make<WithMapWin>(QString("Layout"), MAP_LAYOUT_CFG{}, QString("ManageMaps"));
	const WINDOW layouts =
	    Make<WithMapsWin>(QString("Maps"), QString("Layouts"), QString(), QStringList{"A", "B"}, QString("ManageMaps"));
	// Make would store and pass a copy of the layout, so a lambda hands the editor the static
	// object itself.
	const WINDOW editor = [] { return std::unique_ptr<QWidget>(new WithMapEditor(EmptyLayout())); };
	const WINDOW avChart =
	    Make<WithDeviceChartAvWin>(std::string("Flow"), std::string("l/s"), AVERAGES{}, LOCAL_TIME{}, 0);
	const WINDOW chart =
	    Make<WithDeviceChartWin>(std::string("Flow"), std::string("l/s"), std::vector<CHART_POINT>{}, 1.0, 0.0, 0.0);
	return {
	    {"AppSettings", {Make<WithAppSettingsWin>(APP_CFG{}, true)}},
	    {"BASIC", {Make<WithBasicWin>(std::string())}},
	    {"BackgroundDiscoverySettings", {settingsForm, adapters}},
	    {"DeviceCharts", {avChart, chart, control}},
	    {"DeviceCounts", {Make<WithDeviceCountWin>(std::string("Boiler"), DEVICE_COUNTS{}), deviceEdit}},
	    {"DeviceInfo", {Make<WithDeviceInfoWin>(QString("Boiler"), QString()), devices}},
	    {"DeviceQuery",
	     {Make<WithQueryDeviceWin>(std::vector<std::string>{}),
	      Make<WithShowQueryDeviceWin>(std::string("/3303/0"), std::string("Boiler")), deviceEdit}},
	    {"EditMap", {editor, Make<WithMapDeviceWin>(MAP_DEV_IMG_EDIT{})}},
	    {"Logs", {Make<WithLogSettingsWin>(LOG_SETTINGS{})}},
	    {"ManageDeviceControls", {controls, control, deviceEdit}},
	    {"ManageDevice", {deviceEdit, devices}},
	    {"ManageDevices", {devices, found}},
	    {"ManageMaps", {layouts, layout}},
	    {"MulticastSettings", {multicasts, settingsForm}},
	    {"NetworksBeingScanned", {scanningForm, found, adapters, devices}},
	    {"NetworksSettings", {Make<WithNetworkSettingsWin>(TwoAdapters())}},
	    {"Routers", {deviceEdit}},
	    {"Rules",
	     {Make<WithRulesWin>(std::vector<RULE_ROW>{}),
	      Make<WithRuleWin>(RULE{}, false, std::vector<RULE_DEVICE_CHOICE>{})}},
	    {"SQL", {Make<WithSqlSettingsWin>(SQL_CFG{}, true)}},
	    {"Tradfri", {deviceEdit}},
	};
}

TEST(ManualLabels, EveryBoldLabelIsOnAWindowTheTopicServes)
{
	const std::vector<TOPIC_WINDOWS> served = Served();
	// The number is fixed, so a topic added to or removed from Served has to be counted here as
	// well.
	EXPECT_EQ(served.size(), 20u) << "every topic but the overview serves windows";
	for(const TOPIC_WINDOWS& topic : served) {
		SCOPED_TRACE(topic.subject);
		std::set<std::string> shown;
		// The texts of all the topic's windows are pooled: a label passes if any one of them shows
		// it. They are copied as strings, so each window can be destroyed before the next is
		// built.
		for(const WINDOW& make : topic.windows) {
			std::unique_ptr<QWidget> window = make();
			shown.merge(Texts(*window));
		}
		const std::vector<std::string> named = Blocks(TopicText(topic.subject), "<b>", "</b>");
		// A topic without bold labels would pass the loop below unchecked, so that counts as a
		// failure. The check runs one way: a label on a window that the manual does not mention is
		// accepted.
		EXPECT_FALSE(named.empty());
		for(const std::string& label : named)
			EXPECT_TRUE(shown.count(Plain(QString::fromStdString(label)))) << "no window shows \"" << label << "\"";
	}
}

} // namespace
