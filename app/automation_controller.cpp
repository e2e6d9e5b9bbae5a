// The automation controller: the rules list and the rule editor, the BASIC program window,
// the export and import of the rules and the program, and their steps in the main loop.

#include "app/automation_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "app/services.h"
#include "automation/basic.h"
#include "automation/basic_text.h"
#include "automation/rule_summary.h"
#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/format.h"
#include "base/json_tree.h"
#include "base/shell.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "ui/automation/with_basic_win.h"
#include "ui/automation/with_rule_win.h"
#include "ui/automation/with_rules_win.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/common/qt_text.h"
#include "ui/common/win_placement.h"

namespace {

// The lookup works on a copy, so the reference held by the rule stays unchanged. The device name
// is returned and the control name goes to `ctrlName`.
std::string DeviceNames(const DEV_CTRL_ID& ref, std::string& ctrlName)
{
	DEV_CTRL_ID id = ref;
	return DeviceList.GetNames(id, &ctrlName);
}

// EditRules and DeleteRule use a row number as the index of a rule, so the rows must keep the
// order of the rules.
std::vector<RULE_ROW> Rows(const RULES& rules)
{
	return RuleRows(rules.GetAll(), DeviceNames);
}

// The devices and controls the rule editor offers, in device-list order.
std::vector<RULE_DEVICE_CHOICE> DeviceChoices()
{
	std::vector<RULE_DEVICE_CHOICE> devices;
	for(int d = 0; d < DeviceList.GetCount(); d++) {
		const DEVICE* device = DeviceList.Get(d);
		RULE_DEVICE_CHOICE choice{device->ID, device->GetName(), {}};
		for(const DEVICE_CTRL& ctrl : device->Ctrls)
			choice.Ctrls.push_back(
			    {ctrl.ID, ctrl.GetName(device->Cfg.UseIpso), ctrl.Cfg.Type, ctrl.IsOutput(), ctrl.Cfg.Class});
		devices.push_back(std::move(choice));
	}
	return devices;
}

// Compares what would be stored: a field that StoreAsJson does not write makes no difference here.
bool SameSettings(RULE a, RULE b)
{
	return StoreAsJson(a) == StoreAsJson(b);
}

// "/home/u/Rules.json" gives "/home/u".
std::string FolderOf(const QString& path)
{
	return QFileInfo(path).absolutePath().toStdString();
}

// The file dialog of the rules and program export and import: a ".json" file, starting in
// the folder the last of them ended in.
FILE_CHOICE ExportImportChoice(bool save, const QString& title, const QString& filter, const char* fileName,
                               const std::string& folder)
{
	FILE_CHOICE choice;
	choice.save = save;
	choice.title = title;
	choice.filters = {filter};
	choice.defaultSuffix = "json";
	choice.folder = Q(folder);
	choice.fileName = fileName;
	return choice;
}

// The log line of a program that did not compile.
std::string BasicLoadFailure(const std::string& error)
{
	return Format("BASIC code failed to load due to syntax error \"%s\"", error);
}

} // namespace

// The document and the services are held by reference and must outlive the controller.
AUTOMATION_CONTROLLER::AUTOMATION_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QWidget* window)
    : doc_(doc), services_(services), window_(window)
{}

void AUTOMATION_CONTROLLER::Inform(const QString& title, const QString& text)
{
	services_.ShowPrompt(kPromptClose, title.toStdString(), text.toStdString());
}

// Compiles the text already in doc_.basicCode, so callers assign it first. A failure is logged and
// shown, but the text stays in the document for the user to correct; a failure without an error
// text is passed over silently.
void AUTOMATION_CONTROLLER::LoadBasic(const QString& title)
{
	std::string error;
	if(!Basic.Load(doc_.basicCode, error) && !error.empty()) {
		services_.Log(kAppLogSource, "Failure", BasicLoadFailure(error), std::nullopt);
		Inform(title, Q(BasicErrorText(error)));
	}
}

void AUTOMATION_CONTROLLER::EditRules()
{
	WithRulesWin dialog(Rows(doc_.rules), window_);
	LoadWinAndColumns(services_.Layout()[kRulesWin], services_.Layout()[kRulesColWidths], &dialog, dialog.List());
	// The handlers capture the local dialog by reference. That holds because the signals come from
	// the dialog itself, so none can arrive after it is destroyed.
	connect(&dialog, &WithRulesWin::NewRequested, this, [this, &dialog] { EditRule(&dialog, -1); });
	connect(&dialog, &WithRulesWin::EditRequested, this, [this, &dialog] {
		// The cursor row may be negative or past the end. With three rules, only rows 0 to 2 open
		// the editor; anything else would reach EditRule as a request for a new rule.
		const int row = dialog.CursorRow();
		if(row >= 0 && row < doc_.rules.GetCount())
			EditRule(&dialog, row);
	});
	connect(&dialog, &WithRulesWin::DeleteRequested, this, [this, &dialog] { DeleteRule(dialog); });
	connect(&dialog, &WithRulesWin::ExportRequested, this, [this] { ExportRules(); });
	connect(&dialog, &WithRulesWin::ImportRequested, this, [this, &dialog] {
		// The rows follow the imported rules, so that Edit and Delete act on the rule shown.
		ImportRules();
		dialog.SetRows(Rows(doc_.rules));
	});
	connect(&dialog, &WithRulesWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	dialog.exec();
	if(StoreWinAndColumns(services_.Layout()[kRulesWin], services_.Layout()[kRulesColWidths], &dialog, dialog.List()))
		services_.SaveLayout();
}

// Edits one rule, or creates one when `index` is outside the list. `listWin` may be null: the
// dialog then belongs to the main window and no rows are refreshed.
void AUTOMATION_CONTROLLER::EditRule(WithRulesWin* listWin, int index)
{
	// Works on a copy of the rules, so the rule being edited stays available for comparison while
	// the dialog is open.
	const std::vector<RULE> all = doc_.rules.GetAll();
	const bool isNew = index < 0 || index >= static_cast<int>(all.size());
	const RULE rule = isNew ? RULE{} : all[static_cast<size_t>(index)];
	WithRuleWin dialog(rule, !isNew && IsContinuation(all, index), DeviceChoices(),
	                   listWin ? static_cast<QWidget*>(listWin) : window_);
	LoadWinPlacement(services_.Layout()[kRuleWin], &dialog);
	connect(&dialog, &WithRuleWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	if(dialog.exec() == QDialog::Accepted) {
		// Every entry has passed its check: the rule and the chain around it change in one
		// step under the rules' lock.
		const bool changed = isNew || !SameSettings(rule, dialog.Result());
		// An index past the end is passed as -1 too: with three rules, 7 is stored as a new rule.
		// The returned position goes to the list window along with the new rows. An edit that
		// changed nothing still passes through here but does not save the configuration.
		const int stored = doc_.rules.StoreEdit(isNew ? -1 : index, dialog.Result());
		if(listWin)
			listWin->SetRows(Rows(doc_.rules), stored);
		if(changed)
			services_.SaveCfg();
	}
	if(StoreWinPlacement(services_.Layout()[kRuleWin], &dialog))
		services_.SaveLayout();
}

void AUTOMATION_CONTROLLER::DeleteRule(WithRulesWin& listWin)
{
	// Collects the result over the whole selection, so that removing three rules rebuilds the list
	// and saves the configuration once, after the walk over the rows has ended.
	bool removed = false;
	listWin.Rows().RemoveSelectedRows([&](int row) {
		const QString text = tr("Are you sure you want to remove this rule %1 > %2")
		                         .arg(listWin.Rows().Cell(row, 0), listWin.Rows().Cell(row, 3));
		// Each selected rule is asked about separately; refusing one keeps its row and its rule.
		if(Prompt(&listWin, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			return false;
		// A row without a matching rule only leaves the list.
		if(row < doc_.rules.GetCount())
			doc_.rules.Remove(row);
		removed = true;
		return true;
	});
	if(removed) {
		// The rows after a removed chain or continuation read differently now.
		listWin.SetRows(Rows(doc_.rules));
		services_.SaveCfg();
	}
}

void AUTOMATION_CONTROLLER::EditBasic()
{
	WithBasicWin dialog(doc_.basicCode, window_);
	LoadWinPlacement(services_.Layout()[kBasicWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		// Empty when there is no changed text to take over; the running program is then not loaded
		// again.
		if(const std::optional<std::string> text = dialog.Changed()) {
			// Assigned before LoadBasic, which reads it from the document. The text is saved even
			// if it does not compile, so unfinished work is kept.
			doc_.basicCode = *text;
			LoadBasic(tr("Error in BASIC code"));
			services_.SaveCfg();
		}
	}
	if(StoreWinPlacement(services_.Layout()[kBasicWin], &dialog))
		services_.SaveLayout();
}

void AUTOMATION_CONTROLLER::ExportRules()
{
	const std::optional<QString> path = ChooseFile(window_, ExportImportChoice(true, tr("Choose File to Export Rules"),
	                                                                           tr("IoT export rules files (*.json)"),
	                                                                           "Rules.json", doc_.ExportImportFolder));
	if(!path)
		return;
	std::string error;
	if(!SaveFileAtomic(path->toStdString(), DumpJson(StoreAsJson(doc_.rules)), &error))
		Inform(tr("Export Rules"), tr("The rules were not written to %1: %2").arg(*path, Q(error)));
	// The folder is remembered even when the write failed; only a cancelled dialog leaves it as it
	// was.
	doc_.ExportImportFolder = FolderOf(*path);
}

void AUTOMATION_CONTROLLER::ImportRules()
{
	const std::optional<QString> path = ChooseFile(window_, ExportImportChoice(false, tr("Choose File to Import Rules"),
	                                                                           tr("IoT export rules files (*.json)"),
	                                                                           "Rules.json", doc_.ExportImportFolder));
	if(!path)
		return;
	// `error` is filled by whichever of the two steps fails, reading or importing, as the second
	// is not tried after the first has failed.
	std::string text, error;
	doc_.ExportImportFolder = FolderOf(*path);
	// A file that cannot be read whole leaves the current rules as they are.
	if(!LoadFile(path->toStdString(), text, &error) || !doc_.rules.Import(text, error)) {
		Inform(tr("Import Rules"),
		       tr("The rules in %1 were not imported, the current rules stay: %2").arg(*path, Q(error)));
		// Leaves before the save, so a failed import does not rewrite the configuration.
		return;
	}
	// The imported rules are in use now: the file holds them too.
	services_.SaveCfg();
}

void AUTOMATION_CONTROLLER::ExportBasic()
{
	const std::optional<QString> path = ChooseFile(
	    window_, ExportImportChoice(true, tr("Choose File to Export BASIC code"), tr("IoT BASIC code files (*.json)"),
	                                "Basic.json", doc_.ExportImportFolder));
	if(!path)
		return;
	std::string error;
	// The program is written as plain text, without a JSON wrapping despite the file's suffix;
	// ImportBasic takes the whole file back as the program.
	if(!SaveFileAtomic(path->toStdString(), doc_.basicCode, &error))
		Inform(tr("Export BASIC code"), tr("The BASIC code was not written to %1: %2").arg(*path, Q(error)));
	doc_.ExportImportFolder = FolderOf(*path);
}

void AUTOMATION_CONTROLLER::ImportBasic()
{
	const std::optional<QString> path = ChooseFile(
	    window_, ExportImportChoice(false, tr("Choose File to Import BASIC code"), tr("IoT BASIC code files (*.json)"),
	                                "Basic.json", doc_.ExportImportFolder));
	if(!path)
		return;
	doc_.ExportImportFolder = FolderOf(*path);
	std::string text, error;
	if(!LoadFile(path->toStdString(), text, &error)) {
		// The running program and its text stay.
		Inform(tr("Import BASIC code"),
		       tr("The BASIC code in %1 could not be read, the current program stays: %2").arg(*path, Q(error)));
		return;
	}
	// From here the old text is gone, even if the new one does not compile. This differs from
	// ImportRules, where a rejected file leaves the rules in place.
	doc_.basicCode = text;
	LoadBasic(tr("Error in BASIC file"));
	// The imported text is the program now, as if typed in the BASIC window.
	services_.SaveCfg();
}

// Run by APP::Startup after the devices have been started. A program that fails to compile is only
// logged here, while LoadBasic would also put up a prompt in the middle of start-up.
void AUTOMATION_CONTROLLER::Start(const LOCAL_TIME& now)
{
	if(doc_.rules.GetCount() > 0) {
		services_.Log(kAppLogSource, "Notice", "Rules apply", std::nullopt);
		// A first evaluation at once, without waiting for the next SecondTick.
		doc_.rules.Evaluate(now);
	}
	if(!doc_.basicCode.empty()) {
		std::string error;
		if(Basic.Load(doc_.basicCode, error))
			services_.Log(kAppLogSource, "Notice", "BASIC code running", std::nullopt);
		else
			services_.Log(kAppLogSource, "Failure", BasicLoadFailure(error), std::nullopt);
	}
}

// One step of the BASIC program. A call that arrives while Basic.Tick is still on the stack
// returns at once, so the interpreter is not entered twice. The flag is a plain bool: it guards
// against nested calls on one thread, not against other threads.
void AUTOMATION_CONTROLLER::BasicTick()
{
	if(inBasic_)
		return;
	inBasic_ = true;
	Basic.Tick();
	inBasic_ = false;
}

void AUTOMATION_CONTROLLER::SecondTick(const LOCAL_TIME& now)
{
	// The rules go first, so the program's step for this second follows theirs, and both see the
	// same time.
	doc_.rules.SecondTick(now);
	Basic.SecondTick(now);
}
