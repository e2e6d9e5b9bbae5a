// The automation windows as the menus open them: the rules list with the rule editor, the
// BASIC program window, and the export and import of rules and program.

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "automation/basic.h"
#include "base/json_tree.h"
#include "base/utf8.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/device_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"
#include "ui/automation/switch_field.h"
#include "ui/automation/with_basic_win.h"
#include "ui/automation/with_rule_win.h"
#include "ui/automation/with_rules_win.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"

namespace {

constexpr int kRuleRelay = 4;

// Each test starts with one device holding two controls of the same class, Pump at index 0 and
// Valve at index 1, so Rule(0, 1) means that the pump switches the valve. The dialogs run modally
// inside the calls under test, so a test queues its answers before it makes the call that opens
// them.
struct AUTOMATION : DEVICE_WINDOWS {
	TEMP_DIR files;
	DEVICE* device = nullptr;

	void SetUp() override
	{
		DEVICE_WINDOWS::SetUp();
		device = DeviceList.Add();
		device->Cfg.Name = "Pump house";
		for(const char* name : {"Pump", "Valve"}) {
			DEVICE_CTRL& c = device->AddCtrl();
			c.Cfg.Name = name;
			c.Cfg.Node = std::string("/") + name;
			c.Cfg.Type = kRuleRelay;
			c.Cfg.Class = "Pumps";
		}
		// The record of file dialogs keeps growing from one ScriptFileChoices call to the next,
		// and the tests index it from 0. Entries left by an earlier test would shift those
		// indexes.
		ClearFileChoiceHistory();
	}
	void TearDown() override
	{
		// Basic is global and outlives the test, so a program left loaded would carry over into
		// the next one. Loading an empty text replaces it.
		std::string error;
		(void)Basic.Load("", error);
		// The prompt record is shared as well, and tests compare its size with exact counts.
		ClearPromptHistory();
		DEVICE_WINDOWS::TearDown();
	}

	// A rule: control `cond` active switches control `act` on.
	RULE Rule(int cond, int act) const
	{
		// Both arguments are positions in device->Ctrls and are not range-checked. The rule stores
		// the controls' IDs instead of the positions, and members not set here keep the defaults
		// of RULE.
		RULE r;
		r.Condition.Dev.DeviceId = device->ID;
		r.Condition.Dev.CtrlId = device->Ctrls[size_t(cond)].ID;
		r.Condition.Condition = RULE_ACTIVE;
		r.Action.Dev.DeviceId = device->ID;
		r.Action.Dev.CtrlId = device->Ctrls[size_t(act)].ID;
		r.Action.Action = RULE_ON;
		return r;
	}
	QString At(const char* name) const { return QString::fromStdString(files.File(name)); }
	// Comparing the whole list as text covers each stored field of the rules, where a count would
	// miss a changed one.
	std::string RulesJson() const { return DumpJson(StoreAsJson(app->doc.rules)); }
};

// Selects by exact text. findText gives -1 for a missing entry, which clears the selection and
// makes the check below fail with the name of the list. The ASSERT leaves just this helper, so the
// calling handler goes on.
void ChooseText(QWidget& dialog, const char* name, const QString& text)
{
	QComboBox* list = Control<QComboBox>(dialog, name);
	list->setCurrentIndex(list->findText(text));
	ASSERT_GE(list->currentIndex(), 0) << name << " has no " << text.toStdString();
}

// Gives one string per row, its six cells joined by "|". A plain rule ends in "|" because its last
// cell is empty, while a rule that continues has "with..." there. A continuation row starts with
// "|||", its three condition cells being blank.
std::vector<std::string> RowTexts(const WithRulesWin& w)
{
	std::vector<std::string> rows;
	for(int r = 0; r < w.RowCount(); r++) {
		QStringList cells;
		for(int c = 0; c < 6; c++)
			cells << w.List()->topLevelItem(r)->text(c);
		rows.push_back(cells.join("|").toStdString());
	}
	return rows;
}

// click() runs the button's handler before it returns. When that handler opens a modal dialog,
// Press comes back after the dialog has closed, so the answer to it has to be queued beforehand.
void Press(QWidget& dialog, const char* name)
{
	if(QPushButton* button = Control<QPushButton>(dialog, name))
		button->click();
}

// The list window stays open for the whole handler, and EditRules returns after it closes. The
// handler therefore copies rows and counters into locals, which are checked afterwards; an ASSERT
// failing inside it would leave the lambda alone, with the window still open.
TEST_F(AUTOMATION, RulesMadeEditedAndDeletedInTheListWindows)
{
	const QString deviceName = QString::fromStdString(device->GetName());
	const QString pumpName = QString::fromStdString(device->Ctrls[0].GetName(false));
	const QString valveName = QString::fromStdString(device->Ctrls[1].GetName(false));
	const std::string pump = device->GetName() + " - " + pumpName.toStdString();
	const std::string valve = device->GetName() + " - " + valveName.toStdString();
	const int saves = app->store.cfgSaves;
	std::vector<std::string> afterNew, afterWith, afterUnchanged, afterDelete;
	int savesAfterUnchanged = 0;
	AnswerNextDialog<WithRulesWin>([&](WithRulesWin& list) {
		AnswerNextDialog<WithRuleWin>([&](WithRuleWin& editor) {
			ChooseText(editor, "ConditionDevice", deviceName);
			ChooseText(editor, "ConditionControl", pumpName);
			ChooseText(editor, "Condition", "Close");
			ChooseText(editor, "ActionDevice", deviceName);
			ChooseText(editor, "ActionControl", valveName);
			ChooseText(editor, "Action", "On");
			Press(editor, "ok");
		});
		Press(list, "New");
		afterNew = RowTexts(list);

		// "with" switched on adds the rule it continues into.
		list.List()->setCurrentItem(list.List()->topLevelItem(0));
		AnswerNextDialog<WithRuleWin>([](WithRuleWin& editor) {
			Control<QAbstractButton>(editor, "ActionWith")->click();
			Press(editor, "ok");
		});
		Press(list, "Edit");
		afterWith = RowTexts(list);

		// Enter without a change stores nothing new.
		list.List()->setCurrentItem(list.List()->topLevelItem(1));
		AnswerNextDialog<WithRuleWin>([](WithRuleWin& editor) { Press(editor, "ok"); });
		Press(list, "Edit");
		afterUnchanged = RowTexts(list);
		savesAfterUnchanged = app->store.cfgSaves;

		// With both rows selected, one press of Del asks two questions, which use up the two
		// scripted answers.
		list.List()->selectAll();
		ScriptPromptAnswers({QMessageBox::No, QMessageBox::Yes});
		Press(list, "Del");
		afterDelete = RowTexts(list);
		Press(list, "cancel");
	});
	app->automation->EditRules();

	EXPECT_EQ(afterNew, (std::vector<std::string>{pump + "|Active|do|" + valve + "|On|"}));
	// The added rule has no condition cells of its own and starts with the same action as the rule
	// above it, valve and On.
	EXPECT_EQ(afterWith,
	          (std::vector<std::string>{pump + "|Active|do|" + valve + "|On|with...", "|||" + valve + "|On|"}));
	EXPECT_EQ(afterUnchanged, afterWith);
	// One save came from New and one from the edit that switched "with" on. Confirming the
	// unchanged rule added none.
	EXPECT_EQ(savesAfterUnchanged, saves + 2);
	// Asked from the lower row up: the continuation kept (No), the first rule removed.
	ASSERT_EQ(PromptHistory().size(), 2u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptYesNo);
	// Two spaces stand before ">" because a continuation has no condition text to put between
	// them.
	EXPECT_EQ(PromptHistory()[0].text.toStdString(), "Are you sure you want to remove this rule  > " + valve);
	EXPECT_EQ(PromptHistory()[1].text.toStdString(),
	          "Are you sure you want to remove this rule " + pump + " > " + valve);
	ASSERT_EQ(app->doc.rules.GetCount(), 1);
	EXPECT_FALSE(app->doc.rules.Get(0).Action.With);
	// The survivor is the former continuation. With the rule above it gone, it shows pump and
	// Active in the cells that were blank before.
	EXPECT_EQ(afterDelete, (std::vector<std::string>{pump + "|Active|do|" + valve + "|On|"}));
	// Two questions but one removal, hence a single further save.
	EXPECT_EQ(app->store.cfgSaves, saves + 3);
}

TEST_F(AUTOMATION, ExportThenImportGivesTheSameRulesAndProgramBytes)
{
	// The three rules differ in what they store: a condition chained with RULE_OR, a plain rule,
	// and a group action with "with" set. A field lost on the way out or back shows in the JSON
	// comparison.
	RULE chained = Rule(0, 1);
	chained.Condition.More = RULE_OR;
	app->doc.rules.Append(chained);
	app->doc.rules.Append(Rule(1, 0));
	RULE group = Rule(1, 1);
	group.Action.Type = RULE_ACT_GROUP;
	group.Action.Group = "Pumps";
	group.Action.With = true;
	app->doc.rules.Append(group);
	const std::string rules = RulesJson();
	// The bytes FF FE are not valid UTF-8 and the lines end in CR LF, so decoding the text or
	// translating its line ends anywhere on the way would change it.
	const std::string program = "10: PRINT \"\xff\xfe\"\r\nGOTO 10\r\n";
	app->doc.basicCode = program;
	app->doc.ExportImportFolder = files.Path();

	ScriptFileChoices({At("Rules.json"), At("Basic.json")});
	app->automation->ExportRules();
	app->automation->ExportBasic();
	ASSERT_EQ(FileChoiceHistory().size(), 2u);
	EXPECT_EQ(FileChoiceHistory()[0].title, "Choose File to Export Rules");
	EXPECT_EQ(FileChoiceHistory()[0].fileName, "Rules.json");
	EXPECT_EQ(FileChoiceHistory()[1].title, "Choose File to Export BASIC code");
	EXPECT_EQ(FileChoiceHistory()[1].folder.toStdString(), files.Path());
	// Despite its name, the file holds the bare program bytes, with no JSON around them.
	EXPECT_EQ(ReadWholeFile(files.File("Basic.json")), program);

	// Rules and program are changed first, so that finding the old ones again proves the import
	// read the files.
	app->doc.rules.Remove(0, 2);
	app->doc.basicCode = "x = 1";
	// Differs from the folder of the chosen files, which lets the check below show that an import
	// stores the folder it read from.
	const std::string elsewhere = files.Path() + "/sub";
	app->doc.ExportImportFolder = elsewhere;
	ScriptFileChoices({At("Rules.json"), At("Basic.json")});
	app->automation->ImportRules();
	app->automation->ImportBasic();
	// Indexes 0 and 1 still belong to the two exports.
	EXPECT_EQ(FileChoiceHistory()[2].title, "Choose File to Import Rules");
	EXPECT_EQ(FileChoiceHistory()[3].title, "Choose File to Import BASIC code");
	EXPECT_EQ(RulesJson(), rules);
	EXPECT_EQ(app->doc.basicCode, program);
	EXPECT_EQ(app->doc.ExportImportFolder, files.Path());
	EXPECT_TRUE(PromptHistory().empty());
	EXPECT_FALSE(Basic.GetProgram().empty()) << "the imported program runs";

	// A cancelled dialog changes nothing.
	app->doc.ExportImportFolder = elsewhere;
	ScriptFileChoices({std::nullopt, std::nullopt});
	app->automation->ImportRules();
	app->automation->ImportBasic();
	EXPECT_EQ(app->doc.ExportImportFolder, elsewhere);
	EXPECT_EQ(RulesJson(), rules);
}

// What an import puts to use is in the configuration file at once: the next start has it.
TEST_F(AUTOMATION, ImportsSurviveARestart)
{
	app->doc.rules.Append(Rule(0, 1));
	app->doc.basicCode = "a = 1";
	// The old rule and program are on disk before the import, so a restart would bring them back
	// if the import had not saved.
	ASSERT_TRUE(app->SaveCfg());
	WriteWholeFile(files.File("Rules.json"), R"({"Rules": [{"Condition": {"Level": 5}, "Action": {"Group": "Hall"}},
	                                                       {"Condition": {"Level": 7}, "Action": {"Group": "Yard"}}]})");
	const std::string program = "a = 1\r\nb = a + 1\r\n";
	WriteWholeFile(files.File("Basic.json"), program);
	ScriptFileChoices({At("Rules.json"), At("Basic.json")});
	app->automation->ImportRules();
	app->automation->ImportBasic();
	// Two, not three: the import replaces the rule already there instead of adding to it.
	ASSERT_EQ(app->doc.rules.GetCount(), 2);
	EXPECT_TRUE(PromptHistory().empty());
	const std::string rules = RulesJson();

	// No SaveCfg is called between the imports and this reopening. app must be pointed at the new
	// application, since RulesJson reads through it.
	app = &f.Open();
	EXPECT_EQ(RulesJson(), rules);
	EXPECT_EQ(app->doc.basicCode, program);
	EXPECT_EQ(app->doc.ExportImportFolder, files.Path());
}

TEST_F(AUTOMATION, BadImportFilesKeepWhatRuns)
{
	app->doc.rules.Append(Rule(0, 1));
	const std::string rules = RulesJson();
	struct ROW {
		const char* name;
		const char* file; // nullptr: no such file
	};
	// The rows fail at successive stages: reading the file, parsing it, finding the "Rules" key,
	// its type, and the type of one element.
	const ROW rows[] = {
	    {"missing file", nullptr},
	    {"not JSON", "{\"Rules\": [ {"},
	    {"no rules array", "{\"Layouts\": []}"},
	    {"rules not an array", "{\"Rules\": 3}"},
	    {"a rule of the wrong kind", "{\"Rules\": [7]}"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		const std::string path = files.File("bad.json");
		// The rows share one path, so the row without a file must not find one left there earlier.
		std::remove(path.c_str());
		if(row.file)
			WriteWholeFile(path, row.file);
		ClearPromptHistory();
		ScriptFileChoices({QString::fromStdString(path)});
		ScriptPromptAnswers({QMessageBox::Close});
		app->automation->ImportRules();
		EXPECT_EQ(RulesJson(), rules);
		ASSERT_EQ(PromptHistory().size(), 1u);
		EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
		EXPECT_TRUE(PromptHistory()[0].text.contains("bad.json")) << PromptHistory()[0].text.toStdString();
	}

	// A program file that cannot be read keeps the program running and its text.
	std::string error;
	app->doc.basicCode = "a = 1";
	ASSERT_TRUE(Basic.Load(app->doc.basicCode, error));
	// The instruction count stands for the loaded program: if it is the same after the failed
	// import, that program was not unloaded.
	const size_t instructions = Basic.GetProgram().size();
	ClearPromptHistory();
	ScriptFileChoices({At("none.json")});
	ScriptPromptAnswers({QMessageBox::Close});
	app->automation->ImportBasic();
	EXPECT_EQ(app->doc.basicCode, "a = 1");
	EXPECT_EQ(Basic.GetProgram().size(), instructions);
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_TRUE(PromptHistory()[0].text.contains("none.json"));

	// A program with a syntax error is kept as text and reported line by line.
	WriteWholeFile(files.File("err.json"), "a = 1\r\nb c\r\n");
	ClearPromptHistory();
	ScriptFileChoices({At("err.json")});
	ScriptPromptAnswers({QMessageBox::Close});
	app->automation->ImportBasic();
	EXPECT_EQ(app->doc.basicCode, "a = 1\r\nb c\r\n");
	// Unlike an unreadable file, a program with a syntax error replaces the text and leaves
	// nothing loaded to run.
	EXPECT_TRUE(Basic.GetProgram().empty());
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].title, "Error in BASIC file");
	EXPECT_TRUE(PromptHistory()[0].text.startsWith("SYNTAX ERROR parsing file on line 2 at "))
	    << PromptHistory()[0].text.toStdString();
	EXPECT_EQ(PromptHistory()[0].text.count('\n'), 2);
	const std::vector<std::string> log = f.LogLines();
	ASSERT_FALSE(log.empty());
	// rfind with position 0 can match at the very start alone, so a result of 0 means "begins
	// with".
	EXPECT_EQ(log.back().rfind("Failure|BASIC code failed to load due to syntax error \"SYNTAX ERROR", 0), 0u)
	    << log.back();
}

TEST_F(AUTOMATION, AProgramOfOneHugeLineIsQuotedCutInTheLogAndTheBox)
{
	// 8 MiB on one line, with a two-byte character at every other place.
	std::string line = "foo bar ";
	// Each step adds three bytes to the eight at the start, so the loop ends at exactly 8388608
	// bytes. A cut at an arbitrary byte could split the two-byte character, which the UTF-8 check
	// on the log line would catch.
	while(line.size() < (8u << 20))
		line += "x\xC3\xA9";
	WriteWholeFile(files.File("huge.json"), line);
	ScriptFileChoices({At("huge.json")});
	ScriptPromptAnswers({QMessageBox::Close});
	app->automation->ImportBasic();
	EXPECT_EQ(app->doc.basicCode, line); // the text itself is kept whole
	ASSERT_EQ(PromptHistory().size(), 1u);
	const QString box = PromptHistory()[0].text;
	EXPECT_LT(box.size(), 300) << box.left(300).toStdString();
	// E2 80 A6 is the ellipsis in UTF-8. It marks the cut, and the quote closes after it.
	EXPECT_TRUE(box.endsWith(QString::fromUtf8("\xE2\x80\xA6\""))) << box.right(40).toStdString();
	const std::vector<std::string> log = f.LogLines();
	ASSERT_FALSE(log.empty());
	EXPECT_LT(log.back().size(), 400u) << log.back().substr(0, 400);
	EXPECT_EQ(log.back().rfind("Failure|BASIC code failed to load due to syntax error \"SYNTAX ERROR", 0), 0u);
	EXPECT_TRUE(IsValidUtf8(log.back()));
	// Five bytes: three for the ellipsis, one quote closing the quoted program line and one
	// closing the quoted error message.
	EXPECT_EQ(log.back().substr(log.back().size() - 5), "\xE2\x80\xA6\"\"");
}

TEST_F(AUTOMATION, ExportFailuresAreShownAndLeaveNothingBehind)
{
	// A folder where the file should go: the write fails at its last step.
	const QString blocked = At("Rules.json");
	ASSERT_TRUE(QDir().mkdir(blocked));
	// The folder "missing" does not exist, so this export has no place to create its file.
	const QString missing = At("missing/Basic.json");
	app->doc.basicCode = "a = 1";
	ScriptFileChoices({blocked, blocked, missing});
	ScriptPromptAnswers({QMessageBox::Close, QMessageBox::Close, QMessageBox::Close});
	app->automation->ExportRules();
	app->automation->ExportBasic();
	app->automation->ExportBasic();
	EXPECT_TRUE(QFileInfo(blocked).isDir());
	EXPECT_EQ(QDir(QString::fromStdString(files.Path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
	          QStringList{"Rules.json"})
	    << "no temporary file left";
	ASSERT_EQ(PromptHistory().size(), 3u);
	for(const PROMPT_RECORD& prompt : PromptHistory()) {
		EXPECT_EQ(prompt.kind, kPromptClose);
		EXPECT_TRUE(prompt.text.contains(".json")) << prompt.text.toStdString();
	}
	EXPECT_EQ(PromptHistory()[0].title, "Export Rules");
	EXPECT_EQ(PromptHistory()[2].title, "Export BASIC code");
}

TEST_F(AUTOMATION, ImportFromTheListRefillsItsRows)
{
	app->doc.rules.Append(Rule(0, 1));
	app->doc.rules.Append(Rule(1, 0));
	app->doc.ExportImportFolder = files.Path();
	ScriptFileChoices({At("Rules.json")});
	app->automation->ExportRules();
	app->doc.rules.Remove(0, 2);
	// -1 cannot be a row count, so a handler that never ran is not mistaken for an empty list.
	int rowsBefore = -1, rowsAfter = -1;
	AnswerNextDialog<WithRulesWin>([&](WithRulesWin& list) {
		rowsBefore = list.RowCount();
		ScriptFileChoices({At("Rules.json")});
		Press(list, "Import");
		rowsAfter = list.RowCount();
		Press(list, "cancel");
	});
	app->automation->EditRules();
	EXPECT_EQ(rowsBefore, 0);
	EXPECT_EQ(rowsAfter, 2);
}

TEST_F(AUTOMATION, ProgramWindowReloadsOnlyAChangedText)
{
	// The start-up step (which loads the stored program) has run before the window opens.
	ASSERT_TRUE(QtWaitUntil(
	    [this] {
		    const std::vector<std::string> lines = f.LogLines();
		    return std::find(lines.begin(), lines.end(), "Alert|Application starting up") != lines.end();
	    },
	    std::chrono::seconds(5), std::chrono::milliseconds(5)));
	std::string error;
	// The program is a counter: each run adds 1 to a, so the value tells whether the variables
	// survived.
	app->doc.basicCode = "a = a + 1\r\n";
	ASSERT_TRUE(Basic.Load(app->doc.basicCode, error));
	Basic.Run();
	double a = 0;
	ASSERT_TRUE(Basic.GetNumber("a", a));
	const double ran = a;
	const int saves = app->store.cfgSaves;

	AnswerNextDialog<WithBasicWin>([](WithBasicWin& w) { Press(w, "ok"); });
	app->automation->EditBasic();
	EXPECT_EQ(app->doc.basicCode, "a = a + 1\r\n");
	EXPECT_EQ(app->store.cfgSaves, saves);
	ASSERT_TRUE(Basic.GetNumber("a", a));
	// Not an exact match, because the program may run again while the window is open and raise a
	// further.
	EXPECT_GE(a, ran) << "the running program kept its variables";

	const size_t logLines = f.LogLines().size();
	AnswerNextDialog<WithBasicWin>([](WithBasicWin& w) {
		// The editor's text has bare line feeds, and the stored program gets CR LF. The angle
		// brackets have to reach the prompt literally, not as markup.
		Control<QPlainTextEdit>(w, "Basic")->setPlainText("a = 1\nPRINT <b>\n");
		Press(w, "ok");
	});
	ScriptPromptAnswers({QMessageBox::Close});
	app->automation->EditBasic();
	EXPECT_EQ(app->doc.basicCode, "a = 1\r\nPRINT <b>\r\n");
	EXPECT_EQ(app->store.cfgSaves, saves + 1) << "saved although it does not compile";
	EXPECT_TRUE(Basic.GetProgram().empty());
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].title, "Error in BASIC code");
	EXPECT_TRUE(PromptHistory()[0].text.endsWith("\"PRINT <b>\"")) << PromptHistory()[0].text.toStdString();
	// The failed compile adds exactly one line to the log.
	EXPECT_EQ(f.LogLines().size(), logLines + 1);

	AnswerNextDialog<WithBasicWin>([](WithBasicWin& w) {
		Control<QPlainTextEdit>(w, "Basic")->setPlainText("");
		Press(w, "ok");
	});
	app->automation->EditBasic();
	EXPECT_EQ(app->doc.basicCode, "");
	EXPECT_EQ(f.LogLines().size(), logLines + 1) << "an empty program loads silently";
	// Still the one prompt from the syntax error, as the empty program raised none and no answer
	// was queued for it.
	EXPECT_EQ(PromptHistory().size(), 1u);
}

} // namespace
