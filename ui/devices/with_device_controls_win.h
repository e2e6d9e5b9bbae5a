#pragma once

// "Manage Device Controls": the controls of one device, one row each (name, node,
// description), row i being control i. The buttons only ask: Edit.., New.. and Remove..
// emit their requests and the caller acts on the device and keeps the rows in step.

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

struct CONTROL_ROW {
	std::string Name;
	std::string Node;
	std::string Description;
};

class WithDeviceControlsWin : public QDialog {
	Q_OBJECT
public:
	explicit WithDeviceControlsWin(const std::vector<CONTROL_ROW>& rows, QWidget* parent = nullptr);

	QTreeWidget* List() const { return list_; }
	[[nodiscard]] int RowCount() const;
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	[[nodiscard]] bool IsSelected(int row) const;
	// True when a row is selected or the cursor is on a row.
	[[nodiscard]] bool HasSelectionOrCursor() const;
	void SetRow(int row, const CONTROL_ROW& values);
	void AppendRow(const CONTROL_ROW& values);
	void RemoveRow(int row);
	// Edit.. and Remove.. together, All, and New.. on their own.
	void EnableButtons(bool editRemove, bool all, bool add);
	// All: clears the selection when every row is selected, else selects every row.
	void ToggleAll();

signals:
	void EditRequested();
	void NewRequested();
	void RemoveRequested();
	void HelpRequested(const QString& topic);

private:
	QTreeWidget* list_;
	QPushButton* edit_;
	QPushButton* add_;
	QPushButton* remove_;
	QPushButton* all_;
};
