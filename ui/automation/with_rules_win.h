#pragma once

// "Rule Settings", the list of every rule, one row each in rule order (row i is rule i),
// with the six texts of RuleSummary. The buttons only ask: the caller edits, deletes,
// exports or imports the rules and hands the rows back.

#include <QDialog>
#include <vector>

#include "automation/rule_summary.h"

class QPushButton;
class QTreeWidget;

class WithRulesWin : public QDialog {
	Q_OBJECT
public:
	explicit WithRulesWin(const std::vector<RULE_ROW>& rows, QWidget* parent = nullptr);

	QTreeWidget* List() const { return list_; }
	[[nodiscard]] int RowCount() const;
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	// The selected rows, first to last.
	[[nodiscard]] std::vector<int> SelectedRows() const;
	// Replaces every row; the cursor stays on the same row number (or `cursor` when it is
	// not negative) when that row exists.
	void SetRows(const std::vector<RULE_ROW>& rows, int cursor = -1);
	void RemoveRow(int row);

signals:
	void NewRequested();
	void EditRequested();
	void DeleteRequested();
	void ExportRequested();
	void ImportRequested();
	void HelpRequested(const QString& topic);

private:
	void EnableButtons();

	QTreeWidget* list_;
	QPushButton* edit_;
	QPushButton* del_;
};
