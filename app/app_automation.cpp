// The automation windows: the rules list and the rule editor, the BASIC program window,
// and the export and import of the rules and the program.

#include "app/app.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include "automation/basic.h"
#include "automation/basic_text.h"
#include "automation/rule_summary.h"
#include "base/atomic_file.h"
#include "base/format.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "ui/automation/with_basic_win.h"
#include "ui/automation/with_rule_win.h"
#include "ui/automation/with_rules_win.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"

namespace {

std::string DeviceNames(const DEV_CTRL_ID& ref, std::string& ctrlName)
{
	DEV_CTRL_ID id = ref;
	return DeviceList.GetNames(id, &ctrlName);
}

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

bool SameSettings(RULE a, RULE b)
{
	return StoreAsJson(a) == StoreAsJson(b);
}

std::string FolderOf(const QString& path)
{
	return QFileInfo(path).absolutePath().toStdString();
}

QString Q(const std::string& text)
{
	return QString::fromStdString(text);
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

} // namespace

void APP::EditRules()
{
	WithRulesWin dialog(Rows(doc.rules), this);
	LoadWinAndColumns(layout[kRulesWin], layout[kRulesColWidths], &dialog, dialog.List());
	connect(&dialog, &WithRulesWin::NewRequested, this, [this, &dialog] { EditRule(&dialog, -1); });
	connect(&dialog, &WithRulesWin::EditRequested, this, [this, &dialog] {
		const int row = dialog.CursorRow();
		if(row >= 0 && row < doc.rules.GetCount())
			EditRule(&dialog, row);
	});
	connect(&dialog, &WithRulesWin::DeleteRequested, this, [this, &dialog] { DeleteRule(dialog); });
	connect(&dialog, &WithRulesWin::ExportRequested, this, [this] { ExportRules(); });
	connect(&dialog, &WithRulesWin::ImportRequested, this, [this, &dialog] {
		// The rows follow the imported rules, so that Edit and Delete act on the rule shown.
		ImportRules();
		dialog.SetRows(Rows(doc.rules));
	});
	connect(&dialog, &WithRulesWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	dialog.exec();
	if(StoreWinAndColumns(layout[kRulesWin], layout[kRulesColWidths], &dialog, dialog.List()))
		SaveLayout();
}

void APP::EditRule(WithRulesWin* listWin, int index)
{
	const std::vector<RULE> all = doc.rules.GetAll();
	const bool isNew = index < 0 || index >= static_cast<int>(all.size());
	const RULE rule = isNew ? RULE{} : all[static_cast<size_t>(index)];
	WithRuleWin dialog(rule, !isNew && IsContinuation(all, index), DeviceChoices(),
	                   listWin ? static_cast<QWidget*>(listWin) : this);
	LoadWinPlacement(layout[kRuleWin], &dialog);
	connect(&dialog, &WithRuleWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	if(dialog.exec() == QDialog::Accepted) {
		// Every entry has passed its check: the rule and the chain around it change in one
		// step under the rules' lock.
		const bool changed = isNew || !SameSettings(rule, dialog.Result());
		const int stored = doc.rules.StoreEdit(isNew ? -1 : index, dialog.Result());
		if(listWin)
			listWin->SetRows(Rows(doc.rules), stored);
		if(changed)
			SaveCfg();
	}
	if(StoreWinPlacement(layout[kRuleWin], &dialog))
		SaveLayout();
}

void APP::DeleteRule(WithRulesWin& listWin)
{
	bool removed = false;
	listWin.Rows().RemoveSelectedRows([&](int row) {
		const QString text = tr("Are you sure you want to remove this rule %1 > %2")
		                         .arg(listWin.Rows().Cell(row, 0), listWin.Rows().Cell(row, 3));
		if(Prompt(&listWin, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			return false;
		if(row < doc.rules.GetCount())
			doc.rules.Remove(row);
		removed = true;
		return true;
	});
	if(removed) {
		// The rows after a removed chain or continuation read differently now.
		listWin.SetRows(Rows(doc.rules));
		SaveCfg();
	}
}

void APP::EditBasic()
{
	WithBasicWin dialog(doc.basicCode, this);
	LoadWinPlacement(layout[kBasicWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		if(const std::optional<std::string> text = dialog.Changed()) {
			doc.basicCode = *text;
			std::string error;
			if(!Basic.Load(doc.basicCode, error) && !error.empty()) {
				Log(kAppLogSource, "Failure", Format("BASIC code failed to load due to syntax error \"%s\"", error),
				    std::nullopt);
				Prompt(this, kPromptClose, tr("Error in BASIC code"), Q(BasicErrorText(error)));
			}
			SaveCfg();
		}
	}
	if(StoreWinPlacement(layout[kBasicWin], &dialog))
		SaveLayout();
}

void APP::ExportRules()
{
	const std::optional<QString> path = ChooseFile(this, ExportImportChoice(true, tr("Choose File to Export Rules"),
	                                                                        tr("IoT export rules files (*.json)"),
	                                                                        "Rules.json", doc.ExportImportFolder));
	if(!path)
		return;
	std::string error;
	if(!SaveFileAtomic(path->toStdString(), DumpJson(StoreAsJson(doc.rules)), &error))
		Prompt(this, kPromptClose, tr("Export Rules"), tr("The rules were not written to %1: %2").arg(*path, Q(error)));
	doc.ExportImportFolder = FolderOf(*path);
}

void APP::ImportRules()
{
	const std::optional<QString> path = ChooseFile(this, ExportImportChoice(false, tr("Choose File to Import Rules"),
	                                                                        tr("IoT export rules files (*.json)"),
	                                                                        "Rules.json", doc.ExportImportFolder));
	if(!path)
		return;
	std::string text, error;
	doc.ExportImportFolder = FolderOf(*path);
	// A file that cannot be read whole leaves the current rules as they are.
	if(!LoadFile(path->toStdString(), text, &error) || !doc.rules.Import(text, error)) {
		Prompt(this, kPromptClose, tr("Import Rules"),
		       tr("The rules in %1 were not imported, the current rules stay: %2").arg(*path, Q(error)));
		return;
	}
	// The imported rules are in use now: the file holds them too.
	SaveCfg();
}

void APP::ExportBasic()
{
	const std::optional<QString> path =
	    ChooseFile(this, ExportImportChoice(true, tr("Choose File to Export BASIC code"),
	                                        tr("IoT BASIC code files (*.json)"), "Basic.json", doc.ExportImportFolder));
	if(!path)
		return;
	std::string error;
	if(!SaveFileAtomic(path->toStdString(), doc.basicCode, &error))
		Prompt(this, kPromptClose, tr("Export BASIC code"),
		       tr("The BASIC code was not written to %1: %2").arg(*path, Q(error)));
	doc.ExportImportFolder = FolderOf(*path);
}

void APP::ImportBasic()
{
	const std::optional<QString> path =
	    ChooseFile(this, ExportImportChoice(false, tr("Choose File to Import BASIC code"),
	                                        tr("IoT BASIC code files (*.json)"), "Basic.json", doc.ExportImportFolder));
	if(!path)
		return;
	doc.ExportImportFolder = FolderOf(*path);
	std::string text, error;
	if(!LoadFile(path->toStdString(), text, &error)) {
		// The running program and its text stay.
		Prompt(this, kPromptClose, tr("Import BASIC code"),
		       tr("The BASIC code in %1 could not be read, the current program stays: %2").arg(*path, Q(error)));
		return;
	}
	doc.basicCode = text;
	if(!Basic.Load(doc.basicCode, error) && !error.empty()) {
		Log(kAppLogSource, "Failure", Format("BASIC code failed to load due to syntax error \"%s\"", error),
		    std::nullopt);
		Prompt(this, kPromptClose, tr("Error in BASIC file"), Q(BasicErrorText(error)));
	}
	// The imported text is the program now, as if typed in the BASIC window.
	SaveCfg();
}
