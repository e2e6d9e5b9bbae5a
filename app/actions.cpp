/*
 * Builds the window's commands from one static table and hands the same QAction objects to menus,
 * tool bars and the tray's menu. Triggering an action calls its table row's function with the app,
 * which passes the work to a controller. Separate id lists decide which commands a menu or bar
 * shows and in what order, and the filling methods walk them. Access keys are chosen for a menu as
 * a whole once it is filled, and the text from before is kept on the action so that this can be
 * repeated. Enabled, checked and visible states are refreshed separately, just before a menu opens
 * among other times.
 */
#include "app/actions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include "app/app.h"
#include "app/automation_controller.h"
#include "app/core/access_keys.h"
#include "app/device_pick.h"
#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/dock_layout.h"
#include "app/log_controller.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "app/settings_controller.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "devices/device_list.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"

namespace {

// Images of the toolkit's own set, told apart from IMAGECLASS positions.
constexpr int kStdOpenImage = -2, kStdReportImage = -3;

// How an entry shows: in menus and, with an image, on tool bars; or in menus only.
enum SHOWN { kBoth, kMenuOnly };

// One row per ACT value. The constructor stores the action made from a row under its id, so an id
// without a row would leave a null pointer for Get to return. `text` and `tip` are marked for
// translation here but only translated in the constructor.
struct ENTRY {
	ACT id;
	const char* text;
	int image; // an IMAGECLASS position, a standard image, or -1 for none
	SHOWN shown;
	const char* tip;
	// A plain function pointer, so a lambda in the table must not capture anything; whatever it
	// needs has to be reached through `app`.
	void (*run)(APP& app);
};

// Shortens the table rows that act on a device. `from` is what sets the menu, tree and status rows
// apart: they ask for the same operation but have its device picked from a different place.
void Op(APP& app, DEVICE_OP op, PICK_FROM from)
{
	RunDeviceOp(*app.devices, op, from);
}

// Saves nothing when the prompt returns false or the name is only white space. Blanks around a
// name are dropped, so " Night " is saved as "Night".
void AskArrangementName(APP& app)
{
	QString name;
	if(PromptText(&app, APP::tr("Save arrangement"), APP::tr("Name of this arrangement of the views:"), name) &&
	   !name.trimmed().isEmpty())
		app.arrangements->Save(name.trimmed().toStdString());
}

void CheckForUpdates(APP& app)
{
	app.updates->CheckForUpdates();
}

// clang-format off
const ENTRY kEntries[] = {
    {ACT::ViewLog, QT_TRANSLATE_NOOP("APP", "View log.."), kStdOpenImage, kBoth, nullptr, [](APP& a) { a.logs->ViewLog(false); }},
    {ACT::ExportLog, QT_TRANSLATE_NOOP("APP", "Export log.."), kStdReportImage, kBoth, nullptr, [](APP& a) { a.logs->ExportLog(); }},
    {ACT::ExportRules, QT_TRANSLATE_NOOP("APP", "Export rules.."), IMAGECLASS::ExportRules, kBoth, nullptr, [](APP& a) { a.automation->ExportRules(); }},
    {ACT::ImportRules, QT_TRANSLATE_NOOP("APP", "Import rules.."), IMAGECLASS::ImportRules, kBoth, nullptr, [](APP& a) { a.automation->ImportRules(); }},
    {ACT::ExportBasic, QT_TRANSLATE_NOOP("APP", "Export BASIC code.."), IMAGECLASS::ExportBasic, kBoth, nullptr, [](APP& a) { a.automation->ExportBasic(); }},
    {ACT::ImportBasic, QT_TRANSLATE_NOOP("APP", "Import BASIC code.."), IMAGECLASS::ImportBasic, kBoth, nullptr, [](APP& a) { a.automation->ImportBasic(); }},
    {ACT::HideInTray, QT_TRANSLATE_NOOP("APP", "Hide in system tray"), -1, kMenuOnly, nullptr, [](APP& a) { a.tray->HideWindow(); }},
    {ACT::ExitApp, QT_TRANSLATE_NOOP("APP", "E&xit"), -1, kMenuOnly, nullptr, [](APP& a) { a.OnClose(); }},
    {ACT::CompleteExit, QT_TRANSLATE_NOOP("APP", "Complete exit"), -1, kMenuOnly, nullptr, [](APP& a) { a.Exit(); }},
    {ACT::ExitToTray, QT_TRANSLATE_NOOP("APP", "E&xit to system tray"), -1, kMenuOnly, nullptr, [](APP& a) { a.OnClose(); }},

    {ACT::SystemSettings, QT_TRANSLATE_NOOP("APP", "System settings.."), IMAGECLASS::SpannerCog16, kBoth, nullptr, [](APP& a) { a.settings->AppSettings(); }},
    {ACT::NetworkSettings, QT_TRANSLATE_NOOP("APP", "Network settings.."), IMAGECLASS::Networks, kBoth, nullptr, [](APP& a) { a.settings->NetworkSettings(); }},
    {ACT::AutoDiscovery, QT_TRANSLATE_NOOP("APP", "Auto discovery.."), IMAGECLASS::Mag, kBoth, nullptr, [](APP& a) { a.discovery->BackgroundDiscoverySettings(true); }},
    {ACT::AssistedSetup, QT_TRANSLATE_NOOP("APP", "Assisted setup.."), IMAGECLASS::Wizz16, kBoth, nullptr, [](APP& a) { a.discovery->Wizz(false); }},
    {ACT::SysTray, QT_TRANSLATE_NOOP("APP", "System tray.."), IMAGECLASS::Device, kMenuOnly, nullptr, [](APP& a) { a.settings->SysTraySettings(); }},
    {ACT::SqlSettings, QT_TRANSLATE_NOOP("APP", "SQL Settings.."), IMAGECLASS::SqlSettings, kMenuOnly, nullptr, [](APP& a) { a.logs->SqlSettings(); }},
    {ACT::LogSettings, QT_TRANSLATE_NOOP("APP", "Log Settings.."), IMAGECLASS::LogSettings, kMenuOnly, nullptr, [](APP& a) { a.logs->LogSettings(); }},
    {ACT::ScrollLog, QT_TRANSLATE_NOOP("APP", "Scroll log"), IMAGECLASS::Scroll16, kBoth, nullptr, [](APP& a) { a.logs->ScrollLog(); }},

    {ACT::NewDevice, QT_TRANSLATE_NOOP("APP", "New device.."), IMAGECLASS::DeviceNew, kBoth, nullptr, [](APP& a) { a.devices->NewDevice(); }},
    {ACT::ManageDevices, QT_TRANSLATE_NOOP("APP", "Manage devices.."), IMAGECLASS::Device, kBoth, nullptr, [](APP& a) { a.devices->ManageDevices(); }},
    {ACT::ViewDevice, QT_TRANSLATE_NOOP("APP", "View device.."), IMAGECLASS::Eye16, kBoth, QT_TRANSLATE_NOOP("APP", "View device's reported properties"), [](APP& a) { Op(a, DEVICE_OP::ViewDevice, PICK_FROM::Menu); }},
    {ACT::DeviceCtrls, QT_TRANSLATE_NOOP("APP", "Device con&trols.."), IMAGECLASS::Spanner, kBoth, QT_TRANSLATE_NOOP("APP", "Sets up device controls"), [](APP& a) { Op(a, DEVICE_OP::DeviceCtrls, PICK_FROM::Menu); }},
    {ACT::SetActuator, QT_TRANSLATE_NOOP("APP", "Set actuator.."), IMAGECLASS::Switch, kBoth, QT_TRANSLATE_NOOP("APP", "Turns relay and output on or off or set actuator levels"), [](APP& a) { Op(a, DEVICE_OP::SetActuator, PICK_FROM::Menu); }},
    {ACT::SetActuatorGroup, QT_TRANSLATE_NOOP("APP", "Set actuator group.."), IMAGECLASS::DualSwitch, kBoth, QT_TRANSLATE_NOOP("APP", "Turns a group of relays and outputs on or off or set actuator levels"), [](APP& a) { a.devices->ActuateDeviceCtrlGroup(); }},
    {ACT::Query, QT_TRANSLATE_NOOP("APP", "Device &query.."), IMAGECLASS::Query16, kBoth, QT_TRANSLATE_NOOP("APP", "Send a query to a device"), [](APP& a) { Op(a, DEVICE_OP::Query, PICK_FROM::Menu); }},
    {ACT::AvCharts, QT_TRANSLATE_NOOP("APP", "Averages chart.."), IMAGECLASS::ChartSum16, kBoth, QT_TRANSLATE_NOOP("APP", "Show device controls averages charts"), [](APP& a) { Op(a, DEVICE_OP::AvCharts, PICK_FROM::Menu); }},
    {ACT::Chart, QT_TRANSLATE_NOOP("APP", "Chart.."), IMAGECLASS::Chart16, kBoth, QT_TRANSLATE_NOOP("APP", "Show device controls chart"), [](APP& a) { Op(a, DEVICE_OP::Chart, PICK_FROM::Menu); }},
    {ACT::DeviceCounts, QT_TRANSLATE_NOOP("APP", "Device counts.."), IMAGECLASS::Counts16, kBoth, QT_TRANSLATE_NOOP("APP", "Shows device counts"), [](APP& a) { Op(a, DEVICE_OP::Counts, PICK_FROM::Menu); }},
    {ACT::Rules, QT_TRANSLATE_NOOP("APP", "Rules.."), IMAGECLASS::ControlGear, kBoth, QT_TRANSLATE_NOOP("APP", "Rules to automatically control device actuators depending upon active conditions"), [](APP& a) { a.automation->EditRules(); }},
    {ACT::Basic, QT_TRANSLATE_NOOP("APP", "Basic.."), IMAGECLASS::Run16, kBoth, QT_TRANSLATE_NOOP("APP", "BASIC code to automatically drive control actuators"), [](APP& a) { a.automation->EditBasic(); }},

    {ACT::TreeManageDevice, QT_TRANSLATE_NOOP("APP", "Manage device.."), IMAGECLASS::Device, kBoth, nullptr, [](APP& a) { Op(a, DEVICE_OP::ManageDevice, PICK_FROM::Tree); }},
    {ACT::TreeViewDevice, QT_TRANSLATE_NOOP("APP", "View device.."), IMAGECLASS::Eye16, kBoth, QT_TRANSLATE_NOOP("APP", "View device's reported properties"), [](APP& a) { Op(a, DEVICE_OP::ViewDevice, PICK_FROM::Tree); }},
    {ACT::TreeDeviceCtrls, QT_TRANSLATE_NOOP("APP", "Device con&trols.."), IMAGECLASS::Spanner, kBoth, QT_TRANSLATE_NOOP("APP", "Sets up device controls"), [](APP& a) { Op(a, DEVICE_OP::DeviceCtrls, PICK_FROM::Tree); }},
    {ACT::TreeSetActuator, QT_TRANSLATE_NOOP("APP", "Set actuator.."), IMAGECLASS::Switch, kBoth, QT_TRANSLATE_NOOP("APP", "Turns relay and output on or off or set actuator levels"), [](APP& a) { Op(a, DEVICE_OP::SetActuator, PICK_FROM::Tree); }},
    {ACT::TreeQuery, QT_TRANSLATE_NOOP("APP", "Device &query.."), IMAGECLASS::Query16, kBoth, QT_TRANSLATE_NOOP("APP", "Send a query to a device"), [](APP& a) { Op(a, DEVICE_OP::Query, PICK_FROM::Tree); }},
    {ACT::TreeAvCharts, QT_TRANSLATE_NOOP("APP", "Averages chart.."), IMAGECLASS::ChartSum16, kBoth, QT_TRANSLATE_NOOP("APP", "Show device controls averages charts"), [](APP& a) { Op(a, DEVICE_OP::AvCharts, PICK_FROM::Tree); }},
    {ACT::TreeChart, QT_TRANSLATE_NOOP("APP", "Chart.."), IMAGECLASS::Chart16, kBoth, QT_TRANSLATE_NOOP("APP", "Show device controls chart"), [](APP& a) { Op(a, DEVICE_OP::Chart, PICK_FROM::Tree); }},
    {ACT::TreeDeviceCounts, QT_TRANSLATE_NOOP("APP", "Device counts.."), IMAGECLASS::Counts16, kBoth, QT_TRANSLATE_NOOP("APP", "Shows device counts"), [](APP& a) { Op(a, DEVICE_OP::Counts, PICK_FROM::Tree); }},

    {ACT::StatusDeviceCtrls, QT_TRANSLATE_NOOP("APP", "Device con&trols.."), IMAGECLASS::Spanner, kBoth, QT_TRANSLATE_NOOP("APP", "Sets up device controls"), [](APP& a) { Op(a, DEVICE_OP::DeviceCtrls, PICK_FROM::Status); }},
    {ACT::StatusSetActuator, QT_TRANSLATE_NOOP("APP", "Set actuator.."), IMAGECLASS::Switch, kBoth, QT_TRANSLATE_NOOP("APP", "Turns relay and output on or off or set actuator levels"), [](APP& a) { Op(a, DEVICE_OP::SetActuator, PICK_FROM::Status); }},
    {ACT::StatusQuery, QT_TRANSLATE_NOOP("APP", "Device &query.."), IMAGECLASS::Query16, kBoth, QT_TRANSLATE_NOOP("APP", "Send a query to a device"), [](APP& a) { Op(a, DEVICE_OP::Query, PICK_FROM::Status); }},
    {ACT::StatusAvCharts, QT_TRANSLATE_NOOP("APP", "Averages chart.."), IMAGECLASS::ChartSum16, kBoth, QT_TRANSLATE_NOOP("APP", "Show device controls averages charts"), [](APP& a) { Op(a, DEVICE_OP::AvCharts, PICK_FROM::Status); }},
    {ACT::StatusChart, QT_TRANSLATE_NOOP("APP", "Chart.."), IMAGECLASS::Chart16, kBoth, QT_TRANSLATE_NOOP("APP", "Show device controls chart"), [](APP& a) { Op(a, DEVICE_OP::Chart, PICK_FROM::Status); }},

    {ACT::NewLayout, QT_TRANSLATE_NOOP("APP", "New layout.."), IMAGECLASS::NewGlobe16, kBoth, nullptr, [](APP& a) { a.maps->EditLayout(nullptr, true); }},
    {ACT::Layouts, QT_TRANSLATE_NOOP("APP", "Layouts.."), IMAGECLASS::Globe16, kBoth, nullptr, [](APP& a) { a.maps->ManageLayouts(); }},

    {ACT::SaveArrangement, QT_TRANSLATE_NOOP("APP", "Save arrangement.."), -1, kMenuOnly, nullptr, AskArrangementName},

    {ACT::Manual, QT_TRANSLATE_NOOP("APP", "Manual.."), IMAGECLASS::Help, kMenuOnly, nullptr, [](APP& a) { a.ShowManual("Overview"); }},
    {ACT::HtmlManual, QT_TRANSLATE_NOOP("APP", "Create HTML manual.."), -1, kBoth, QT_TRANSLATE_NOOP("APP", "Provides manual in HTML format to be save"), [](APP& a) { a.settings->CreateHtmlManual(); }},
    {ACT::About, QT_TRANSLATE_NOOP("APP", "About.."), -1, kBoth, nullptr, [](APP& a) { a.settings->About(); }},
    {ACT::CheckUpdates, QT_TRANSLATE_NOOP("APP", "Check for Updates.."), -1, kBoth, QT_TRANSLATE_NOOP("APP", "Checks if new software updates are available "), CheckForUpdates},

    {ACT::TrayShow, QT_TRANSLATE_NOOP("APP", "Show"), -1, kMenuOnly, nullptr, [](APP& a) { a.tray->ShowWindow(); }},
    {ACT::TrayHide, QT_TRANSLATE_NOOP("APP", "Hide"), -1, kMenuOnly, nullptr, [](APP& a) { a.tray->HideWindow(); }},
    {ACT::TrayAbout, QT_TRANSLATE_NOOP("APP", "About.."), -1, kMenuOnly, nullptr, [](APP& a) { a.settings->About(); }},
    {ACT::TrayExit, QT_TRANSLATE_NOOP("APP", "Exit"), -1, kMenuOnly, nullptr, [](APP& a) { a.Exit(); }},
};
// clang-format on

constexpr ACT kSep = ACT::Separator, kMenuSep = ACT::MenuSeparator;

// The exit and tray entries are all listed here; Update shows or hides them as the tray's use
// changes, so the menu need not be filled again.
const ACT kFileMenu[] = {
    ACT::ViewLog,     ACT::ExportLog,   kSep, ACT::ExportRules, ACT::ImportRules, kSep,
    ACT::ExportBasic, ACT::ImportBasic, kSep, ACT::HideInTray,  ACT::ExitApp,     ACT::CompleteExit,
    ACT::ExitToTray};
// Serves both the Settings menu and the main tool bar. The bar gets five of the eight entries: the
// first four and ScrollLog. SysTray, SqlSettings and LogSettings are menu-only, and so are both
// separators.
const ACT kSettingsMenu[] = {
    ACT::SystemSettings, ACT::NetworkSettings, ACT::AutoDiscovery, ACT::AssistedSetup, kMenuSep, ACT::SysTray, kMenuSep,
    ACT::SqlSettings,    ACT::LogSettings,     ACT::ScrollLog};
const ACT kDevicesMenu[] = {ACT::NewDevice,
                            ACT::ManageDevices,
                            ACT::ViewDevice,
                            ACT::DeviceCtrls,
                            ACT::SetActuator,
                            ACT::SetActuatorGroup,
                            ACT::Query,
                            ACT::AvCharts,
                            ACT::Chart,
                            ACT::DeviceCounts,
                            kSep,
                            ACT::Rules,
                            ACT::Basic};
// The tree entries have ids of their own although they repeat texts of the Devices menu. An action
// carries one function, one enabled state and one access key, and these differ between the two
// menus.
const ACT kTreeMenu[] = {ACT::TreeManageDevice, ACT::TreeViewDevice, ACT::TreeDeviceCtrls, ACT::TreeSetActuator,
                         ACT::TreeQuery,        ACT::TreeAvCharts,   ACT::TreeChart,       ACT::TreeDeviceCounts};
// Update also walks this list and calls Get on each id, so it must hold real entries only. A
// separator's value lies beyond ACT::Count and would index past the end of the action array.
const ACT kStatusMenu[] = {ACT::StatusDeviceCtrls, ACT::StatusSetActuator, ACT::StatusQuery, ACT::StatusAvCharts,
                           ACT::StatusChart};
const ACT kLayoutsMenu[] = {ACT::NewLayout, ACT::Layouts};
const ACT kHelpMenu[] = {ACT::Manual, ACT::HtmlManual, kMenuSep, ACT::About, ACT::CheckUpdates};
const ACT kTrayMenu[] = {ACT::TrayShow, ACT::TrayHide, ACT::TrayAbout, ACT::TrayExit};

// Takes the length from the array's type at compile time. It does not compile for a pointer, which
// is why a list passed on as `const ACT*` travels with its count.
template <size_t N>
constexpr size_t Size(const ACT (&)[N])
{
	return N;
}

// Returns null for an id that has no row, which includes both separators. FillBar uses the result
// unchecked, so it has to sort the separators out first.
const ENTRY* EntryOf(ACT id)
{
	for(const ENTRY& e : kEntries)
		if(e.id == id)
			return &e;
	return nullptr;
}

// Names of two dynamic properties that SetAccessKeys leaves on an action: the text before a key
// was chosen, and the text it then set. GivenText compares the second with the current text to
// tell whether the first still holds.
constexpr const char* kGivenText = "givenText";
constexpr const char* kKeyedText = "keyedText";

} // namespace

QString GivenText(const QAction* action)
{
	// A text set from elsewhere since the keys were chosen (a dock's new title) is the given one.
	const QVariant given = action->property(kGivenText);
	// If "Log" was keyed as "&Log" and the action still reads "&Log", the result is "Log". If the
	// action has since been renamed "Events", the stored pair is out of date and "Events" is
	// returned. An action that was never keyed has no property and gives its own text.
	if(given.isValid() && action->property(kKeyedText).toString() == action->text())
		return given.toString();
	return action->text();
}

// Can be run again on the same menu, because it starts from GivenText and not from the keyed text.
// The result is stored on the action itself, so an action shown in two menus has the key that was
// chosen last.
void SetAccessKeys(QMenu* menu)
{
	std::vector<QAction*> entries;
	std::vector<std::string> texts;
	// Separators are left out of both vectors, which keeps entry i, text i and key result i about
	// the same action.
	for(QAction* a : menu->actions())
		if(!a->isSeparator()) {
			entries.push_back(a);
			texts.push_back(GivenText(a).toStdString());
		}
	// All texts go in together, since a key can only be unique with the other entries known. The
	// loop below relies on getting one result per text, in the same order.
	const std::vector<std::string> keyed = AssignAccessKeys(texts);
	for(size_t i = 0; i < entries.size(); i++) {
		const QString text = QString::fromStdString(keyed[i]);
		entries[i]->setProperty(kGivenText, QString::fromStdString(texts[i]));
		entries[i]->setProperty(kKeyedText, text);
		// Comes after both properties because setText emits QAction::changed. A handler that calls
		// GivenText at that moment already finds the pair in step with the new text.
		entries[i]->setText(text);
	}
}

// Each action is a child of the window, which deletes it; ACTIONS only keeps pointers. The table
// loop has to finish its work before the Get calls below it, which fetch actions from the array
// that the loop fills.
ACTIONS::ACTIONS(APP& app) : app_(app)
{
	QStyle* style = app.style();
	for(const ENTRY& e : kEntries) {
		QAction* a = new QAction(APP::tr(e.text), &app);
		// The two standard images are negative numbers that the style supplies. Zero and above is
		// a position in IMAGECLASS, and -1 matches no branch, so that action stays without an
		// icon.
		if(e.image == kStdOpenImage)
			a->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
		else if(e.image == kStdReportImage)
			a->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
		else if(e.image >= 0)
			a->setIcon(IMAGECLASS::Icon(e.image));
		if(e.tip) {
			a->setToolTip(APP::tr(e.tip));
			a->setStatusTip(APP::tr(e.tip));
		}
		auto run = e.run;
		// The controller is looked up in `app` at the moment of the trigger, so the actions can be
		// made before the controllers exist. With `app` as the context object, the connection ends
		// when the window is destroyed.
		QObject::connect(a, &QAction::triggered, &app, [&app, run] { run(app); });
		actions_[static_cast<size_t>(e.id)] = a;
	}
	// Lets the action be found among the window's children by a name that does not change with the
	// language.
	Get(ACT::CheckUpdates)->setObjectName("CheckForUpdates");
	// The window's own shortcut does the work of the space bar (it leaves text fields
	// alone); the entry shows the key, and its context never matches while the window has
	// the keyboard.
	QAction* scroll = Get(ACT::ScrollLog);
	scroll->setShortcut(QKeySequence(Qt::Key_Space));
	scroll->setShortcutContext(Qt::WidgetShortcut);
	// Needed for the check mark that Update sets. It also makes Qt flip the mark on each trigger
	// before the row's function runs.
	scroll->setCheckable(true);
	QAction* manual = Get(ACT::Manual);
	manual->setShortcut(QKeySequence(Qt::Key_F1));
	// With an empty tool tip, Qt falls back to one made from the action's text. The table has no
	// tip for this row, since a tip there would be used as tool tip and status tip alike.
	manual->setToolTip({});
	manual->setStatusTip(APP::tr("Shows manual"));
	// Accelerators work from the main window whether or not their menu was ever opened.
	app.addAction(manual);
}

// Appends to whatever the menu already holds and clears nothing. The keys are chosen after the
// last entry is in, over the whole menu, including entries that were there before.
void ACTIONS::Fill(QMenu* menu, const ACT* ids, size_t count)
{
	for(size_t i = 0; i < count; i++) {
		if(ids[i] == kSep || ids[i] == kMenuSep)
			menu->addSeparator();
		else
			menu->addAction(Get(ids[i]));
	}
	SetAccessKeys(menu);
}

// Skips entries that are menu-only or have no image position, and menu-only separators.
// HtmlManual, for example, is marked kBoth but has image -1, so it would get no button. The
// separator tests come first because EntryOf returns null for separators.
void ACTIONS::FillBar(QToolBar* bar, const ACT* ids, size_t count)
{
	for(size_t i = 0; i < count; i++) {
		if(ids[i] == kSep)
			bar->addSeparator();
		else if(ids[i] != kMenuSep && EntryOf(ids[i])->shown == kBoth && EntryOf(ids[i])->image >= 0)
			bar->addAction(Get(ids[i]));
	}
}

// Five menus are filled once, here. The View menu has no id list and stays empty until it is about
// to show, when its content is built afresh each time.
void ACTIONS::FillMenuBar(QMenuBar* bar)
{
	struct SUB {
		const char* name; // the menu's object name without "Menu"
		const char* title;
		const ACT* ids;
		size_t count;
	};
	const SUB subs[] = {
	    {"File", QT_TRANSLATE_NOOP("APP", "&File"), kFileMenu, Size(kFileMenu)},
	    {"Settings", QT_TRANSLATE_NOOP("APP", "&Settings"), kSettingsMenu, Size(kSettingsMenu)},
	    {"Devices", QT_TRANSLATE_NOOP("APP", "&Devices"), kDevicesMenu, Size(kDevicesMenu)},
	    {"Layouts", QT_TRANSLATE_NOOP("APP", "&Layouts"), kLayoutsMenu, Size(kLayoutsMenu)},
	    {"View", QT_TRANSLATE_NOOP("APP", "&View"), nullptr, 0},
	    {"Help", QT_TRANSLATE_NOOP("APP", "&Help"), kHelpMenu, Size(kHelpMenu)},
	};
	for(const SUB& sub : subs) {
		QMenu* menu = bar->addMenu(APP::tr(sub.title));
		menu->setObjectName(QString(sub.name) + "Menu");
		if(sub.ids)
			Fill(menu, sub.ids, sub.count);
		// `view` is copied into the lambda because `subs` is gone once this method returns. `this`
		// is captured too, so the ACTIONS object has to live as long as the menus can open.
		QObject::connect(menu, &QMenu::aboutToShow, &app_, [this, menu, view = !sub.ids] {
			Update();
			if(view) {
				// The docked views and the saved arrangements change while running.
				qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
				// QMenu::clear removes entries but does not delete sub-menus, so these are deleted
				// first; otherwise they would pile up with each opening. The SaveArrangement
				// action is a child of the window, so clearing the menu does not delete it and it
				// can be handed over again.
				menu->clear();
				app_.arrangements->ViewMenu(menu, Get(ACT::SaveArrangement));
				SetAccessKeys(menu);
			}
		});
	}
}

void ACTIONS::FillMainToolBar(QToolBar* bar)
{
	FillBar(bar, kDevicesMenu, Size(kDevicesMenu));
	// FillBar adds only what its list holds, so the line between the two groups is added here.
	bar->addSeparator();
	FillBar(bar, kSettingsMenu, Size(kSettingsMenu));
}

void ACTIONS::FillStatusToolBar(QToolBar* bar)
{
	FillBar(bar, kStatusMenu, Size(kStatusMenu));
}

// Fills a menu that is about to pop up. States are refreshed first, because such a menu lacks the
// aboutToShow connection that the menu bar's menus have. Entries are appended, so pass an empty
// menu.
void ACTIONS::FillDevicesMenu(QMenu* menu, DEVICE_FORM form)
{
	Update();
	switch(form) {
	case DEVICE_FORM::Main: Fill(menu, kDevicesMenu, Size(kDevicesMenu)); break;
	case DEVICE_FORM::Tree:
		if(const QTreeWidgetItem* node = app_.views.tree->currentItem();
		   node && node != app_.views.tree->topLevelItem(0))
			Fill(menu, kTreeMenu, Size(kTreeMenu));
		break;
	case DEVICE_FORM::Status: Fill(menu, kStatusMenu, Size(kStatusMenu)); break;
	}
}

void ACTIONS::FillTrayMenu(QMenu* menu)
{
	Fill(menu, kTrayMenu, Size(kTrayMenu));
}

// Can run before the status and log lists exist, as both are tested for null. The tray and update
// controllers are not tested, so they must have been made by then.
void ACTIONS::Update()
{
	// One device is enough to enable the entries listed below. NewDevice is not among them, so it
	// stays usable with a count of 0 and the first device can be added.
	const bool devices = DeviceList.GetCount() > 0;
	// The status entries need a current row, not just a device in the list.
	const bool row = app_.views.statusList && app_.views.statusList->currentItem();
	for(ACT id : {ACT::ViewDevice, ACT::DeviceCtrls, ACT::SetActuator, ACT::Query, ACT::AvCharts, ACT::Chart,
	              ACT::TreeViewDevice, ACT::TreeDeviceCtrls, ACT::TreeQuery, ACT::TreeAvCharts, ACT::TreeChart})
		Get(id)->setEnabled(devices);
	for(ACT id : kStatusMenu)
		Get(id)->setEnabled(row);
	// The File menu's last entries follow the tray's use.
	const int tray = app_.tray->Use();
	Get(ACT::HideInTray)->setVisible(tray == 1);
	// A build without an update server does not offer the check.
	Get(ACT::CheckUpdates)->setVisible(app_.updates->update.HasServer());
	Get(ACT::ExitApp)->setVisible(tray == 1);
	Get(ACT::CompleteExit)->setVisible(tray == 2);
	Get(ACT::ExitToTray)->setVisible(tray == 2);
	// Sets the mark from the list's own state, which overrides the flip Qt made on a click.
	// setChecked does not emit triggered, so this cannot start ScrollLog again.
	if(app_.views.logList)
		Get(ACT::ScrollLog)->setChecked(app_.views.logList->AutoScroll);
}
