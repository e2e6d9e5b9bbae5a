// The automation and maps controllers on their own: a document, recording services and no
// main window. What the operations change reaches the document, and every save, placement,
// message box and log line meant for the application goes through the services.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/automation_controller.h"
#include "app/core/app_document.h"
#include "app/maps_controller.h"
#include "automation/basic.h"
#include "base/clock.h"
#include "eventlog/event_log_file.h"
#include "eventlog/sql_log.h"
#include "maps/map_layouts.h"
#include "tests/support/next_dialog.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_dir.h"
#include "ui/automation/with_basic_win.h"
#include "ui/automation/with_rules_win.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/maps/with_map_win.h"
#include "ui/maps/with_maps_win.h"

namespace {

struct STANDALONE_CONTROLLER : testing::Test {
	RECORDING_SERVICES services;
	EVENT_LOG_FILE eventLog;
	SQL_LOG sqlLog;
	APP_DOC doc{eventLog.Period, sqlLog.Cfg};
	TEMP_DIR files;

	void SetUp() override
	{
		ResetPrompts();
		ClearFileChoiceHistory();
	}
	void TearDown() override
	{
		std::string error;
		(void)Basic.Load("", error);
		MapLayouts.Clear();
		ResetPrompts();
	}
	QString At(const char* name) const { return QString::fromStdString(files.File(name)); }
};

void PressButton(QWidget& dialog, const char* name)
{
	if(QPushButton* button = Control<QPushButton>(dialog, name))
		button->click();
}

using AutomationController = STANDALONE_CONTROLLER;
using MapsController = STANDALONE_CONTROLLER;

TEST_F(AutomationController, RunsWithoutMainWindowThroughItsServices)
{
	AUTOMATION_CONTROLLER automation(doc, services, nullptr);

	// Imports put the rules and the program to use and save them; the program's syntax
	// error is logged and shown through the services.
	WriteWholeFile(files.File("Rules.json"), R"({"Rules": [{"Condition": {"Level": 5}, "Action": {"Group": "Hall"}},
	                                                       {"Condition": {"Level": 7}, "Action": {"Group": "Yard"}}]})");
	WriteWholeFile(files.File("Basic.json"), "a = 1\r\nb c\r\n");
	ScriptFileChoices({At("Rules.json"), At("Basic.json")});
	automation.ImportRules();
	automation.ImportBasic();
	EXPECT_EQ(doc.rules.GetCount(), 2);
	EXPECT_EQ(doc.basicCode, "a = 1\r\nb c\r\n");
	EXPECT_EQ(doc.ExportImportFolder, files.Path());
	EXPECT_EQ(services.CfgSaves, 2);
	ASSERT_EQ(services.Prompts.size(), 1u);
	EXPECT_EQ(services.Prompts[0].kind, kPromptClose);
	EXPECT_EQ(services.Prompts[0].title, "Error in BASIC file");
	ASSERT_EQ(services.Lines.size(), 1u);
	EXPECT_EQ(services.Lines[0].rfind("IoT application|Failure|BASIC code failed to load due to syntax error \"", 0),
	          0u)
	    << services.Lines[0];

	// An export that cannot be written says so through the services.
	ScriptFileChoices({At("missing/Rules.json")});
	automation.ExportRules();
	ASSERT_EQ(services.Prompts.size(), 2u);
	EXPECT_EQ(services.Prompts[1].title, "Export Rules");
	EXPECT_NE(services.Prompts[1].text.find("missing/Rules.json"), std::string::npos) << services.Prompts[1].text;

	// The BASIC window: a changed text is saved, the window's first placement stored.
	AnswerNextDialog<WithBasicWin>([](WithBasicWin& w) {
		Control<QPlainTextEdit>(w, "Basic")->setPlainText("a = 2\n");
		PressButton(w, "ok");
	});
	automation.EditBasic();
	EXPECT_EQ(doc.basicCode, "a = 2\r\n");
	EXPECT_EQ(services.CfgSaves, 3);
	EXPECT_EQ(services.LayoutSaves, 1);
	EXPECT_FALSE(services.layout[kBasicWin].empty());
	EXPECT_FALSE(Basic.GetProgram().empty());

	// The rules list: a confirmed delete removes the rule and saves; the list's placement
	// and widths are stored.
	AnswerNextDialog<WithRulesWin>([](WithRulesWin& list) {
		list.List()->setCurrentItem(list.List()->topLevelItem(1));
		ScriptPromptAnswers({QMessageBox::Yes});
		PressButton(list, "Del");
		PressButton(list, "cancel");
	});
	automation.EditRules();
	EXPECT_EQ(doc.rules.GetCount(), 1);
	EXPECT_EQ(services.CfgSaves, 4);
	EXPECT_EQ(services.LayoutSaves, 2);
	EXPECT_FALSE(services.layout[kRulesWin].empty());

	// The start: the stored rules apply and the stored program runs, both said in the log.
	services.Lines.clear();
	automation.Start(LOCAL_TIME{});
	EXPECT_EQ(services.Lines, (std::vector<std::string>{"IoT application|Notice|Rules apply",
	                                                    "IoT application|Notice|BASIC code running"}));
	EXPECT_EQ(PromptHistory().size(), 1u) << "only the delete's confirmation is a message box of its own";
}

TEST_F(MapsController, RunsWithoutMainWindowThroughItsServices)
{
	MAPS_CONTROLLER maps(doc, services, nullptr);

	// A new layout from the menu, its picture chosen in the dialog: the layout is added and
	// saved, the picture's folder kept; without a window there is no view.
	ScriptFileChoices({At("ground.png")});
	AnswerNextDialog<WithMapWin>([](WithMapWin& w) {
		Control<QLineEdit>(w, "Name")->setText("Ground");
		PressButton(w, "OpenFile");
		PressButton(w, "ok");
	});
	maps.EditLayout(nullptr, true);
	ASSERT_EQ(doc.mapLayouts.GetCount(), 1);
	EXPECT_EQ(doc.mapLayouts.Get(0)->Cfg.Name, "Ground");
	EXPECT_EQ(doc.mapLayouts.Get(0)->Cfg.Layout, files.File("ground.png"));
	EXPECT_EQ(doc.ImageFolder, files.Path());
	EXPECT_TRUE(maps.mapDocks.empty());
	EXPECT_EQ(services.CfgSaves, 1);
	EXPECT_EQ(services.LayoutSaves, 1);
	EXPECT_FALSE(services.layout[kMapWin].empty());

	// "Manage Layouts": a confirmed removal saves; the widths go to the stored layout, the
	// window's placement is kept for the run only.
	AnswerNextDialog<WithMapsWin>([](WithMapsWin& w) {
		w.List()->setCurrentItem(w.List()->topLevelItem(0));
		ScriptPromptAnswers({QMessageBox::Yes});
		PressButton(w, "Del");
		w.reject();
	});
	maps.ManageLayouts();
	EXPECT_EQ(doc.mapLayouts.GetCount(), 0);
	EXPECT_EQ(services.CfgSaves, 2);
	EXPECT_EQ(services.LayoutSaves, 2);
	EXPECT_FALSE(services.layout[kMapsColWidths].empty());
	EXPECT_FALSE(maps.manageLayoutsPlacement.empty());
	EXPECT_TRUE(services.Prompts.empty()) << "the confirmation is asked over the list";
	EXPECT_EQ(PromptHistory().size(), 1u);
}

} // namespace
