#pragma once

// "Rule Settings", the list of every rule, one row each in rule order (row i is rule i),
// with the six texts of RuleSummary. The buttons only ask: the caller edits, deletes,
// exports or imports the rules and hands the rows back.

#include <QDialog>
#include <vector>

#include "automation/rule_summary.h"
#include "ui/common/list_manager.h"

class QPushButton;
class QTreeWidget;

class WithRulesWin : public QDialog, public LIST_ROWS {
	Q_OBJECT
public:
	explicit WithRulesWin(const std::vector<RULE_ROW>& rows, QWidget* parent = nullptr);

	// Replaces every row; the cursor stays on the same row number (or `cursor` when it is
	// not negative) when that row exists.
	void SetRows(const std::vector<RULE_ROW>& rows, int cursor = -1);

signals:
	void NewRequested();
	void EditRequested();
	void DeleteRequested();
	void ExportRequested();
	void ImportRequested();
	void HelpRequested(const QString& topic);

private:
	void EnableButtons();

	QPushButton* edit_;
	QPushButton* del_;
};
