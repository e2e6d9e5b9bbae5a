#pragma once

// LIST_MANAGER: what every manage-list dialog shares. It makes the dialog's list (objectName
// "List", flat, several rows selectable) and is itself the button row under it: the
// dialog's own buttons on the left, then "Help.." and "Close" on the right. It also knows
// the rows by position: "All" and the removal of the selected rows, last row first.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QDialog;
class QPushButton;
class QTreeWidget;

class LIST_MANAGER : public QWidget {
	Q_OBJECT
public:
	// What "All" does when the rows are already selected.
	enum ALL_RULE : int {
		kAllClearsWhenFirstSelected, // clears the selection when the first row is selected
		kAllClearsWhenEverySelected, // clears it only when every row is selected
	};

	// The list is a child of `dialog` with `columns` as its header; the dialog lays out the
	// list and this row.
	LIST_MANAGER(const QStringList& columns, QDialog* dialog);

	QTreeWidget* List() const { return list_; }

	// Appends a button to the left part of the row that calls `clicked`; `icon` is an
	// IMAGECLASS position or -1.
	QPushButton* AddButton(const QString& name, const QString& text, int icon, const QString& toolTip,
	                       const std::function<void()>& clicked);
	// "Edit"-named button with the cog; a double-click on a row calls `clicked` too.
	QPushButton* AddEditButton(const QString& text, const QString& toolTip, const std::function<void()>& clicked);
	// "Del"-named button with the minus sign.
	QPushButton* AddRemoveButton(const QString& text, const QString& toolTip, const std::function<void()>& clicked);
	// "All", toggling the selection of every row by `rule`.
	QPushButton* AddAllButton(ALL_RULE rule, const QString& toolTip);
	// Ends the row: a stretch, "Help.." calling `help` and "Close" (objectName "cancel")
	// rejecting the dialog, the dialog's default button when `closeIsDefault`.
	QPushButton* Finish(bool closeIsDefault, const std::function<void()>& help);
	QPushButton* Help() const { return help_; }

	[[nodiscard]] int RowCount() const;
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	[[nodiscard]] bool IsSelected(int row) const;
	// The selected rows, first to last.
	[[nodiscard]] std::vector<int> SelectedRows() const;
	// True when a row is selected or the cursor is on a row.
	[[nodiscard]] bool HasSelectionOrCursor() const;
	[[nodiscard]] QString Cell(int row, int column) const;
	void SetCell(int row, int column, const QString& text);
	void RemoveRow(int row);
	// Walks the rows selected at the call from the last to the first, so that a removal
	// leaves the positions of the rows still to come. `remove(row)` acts on what the row
	// stands for and says whether the row goes; it leaves the list at once, and then
	// `removed(row)`, when given, is called.
	void RemoveSelectedRows(const std::function<bool(int row)>& remove,
	                        const std::function<void(int row)>& removed = nullptr);
	// "All": selects every row, or clears the selection as the rule says.
	void ToggleAll();

signals:
	// A row left the list.
	void RowRemoved();

private:
	QPushButton* Button(const QString& name, const QString& text, int icon, const QString& toolTip);

	QDialog* dialog_;
	QTreeWidget* list_;
	QPushButton* help_ = nullptr;
	ALL_RULE allRule_ = kAllClearsWhenFirstSelected;
};

// LIST_ROWS: what a manage-list dialog answers about its rows, all from its LIST_MANAGER.
// The dialogs derive from it beside QDialog.
class LIST_ROWS {
public:
	explicit LIST_ROWS(LIST_MANAGER* rows) : rows_(rows) {}

	QTreeWidget* List() const { return rows_->List(); }
	// The rows by position, and removal of the selected ones.
	LIST_MANAGER& Rows() const { return *rows_; }
	[[nodiscard]] int RowCount() const { return rows_->RowCount(); }
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const { return rows_->CursorRow(); }
	[[nodiscard]] bool IsSelected(int row) const { return rows_->IsSelected(row); }
	// The selected rows, first to last.
	[[nodiscard]] std::vector<int> SelectedRows() const { return rows_->SelectedRows(); }
	// True when a row is selected or the cursor is on a row.
	[[nodiscard]] bool HasSelectionOrCursor() const { return rows_->HasSelectionOrCursor(); }
	[[nodiscard]] QString Cell(int row, int column) const { return rows_->Cell(row, column); }
	void SetCell(int row, int column, const QString& text) { rows_->SetCell(row, column, text); }
	void RemoveRow(int row) { rows_->RemoveRow(row); }
	// "All", as the dialog's rule says.
	void ToggleAll() { rows_->ToggleAll(); }

protected:
	LIST_MANAGER* rows_;
};
