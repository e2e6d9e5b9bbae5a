#pragma once

// "Manage Devices": every managed device, one row each (name, address, adapter number,
// description), row i being device i. The buttons only ask: New.., Add.., Edit.. (and a
// double-click), View.. and Delete.. emit their requests and the caller acts on the
// devices and keeps the rows in step.

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

struct DEVICE_ROW {
	std::string Name;
	std::string IpAdr;
	int NetIfaceNum = 0;
	std::string Description;
};

class WithManageDevicesWin : public QDialog {
	Q_OBJECT
public:
	// The list's columns.
	enum COLUMN : int { kNameColumn, kIpColumn, kNetIfColumn, kDescriptionColumn };

	explicit WithManageDevicesWin(const std::vector<DEVICE_ROW>& rows, QWidget* parent = nullptr);

	QTreeWidget* List() const { return list_; }
	[[nodiscard]] int RowCount() const;
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	[[nodiscard]] bool IsSelected(int row) const;
	[[nodiscard]] QString Cell(int row, int column) const;
	void SetCell(int row, int column, const QString& text);
	void AppendRow(const DEVICE_ROW& values);
	void RemoveRow(int row);
	// Edit.., View.. and Delete.. act while a row is selected or under the cursor; All while
	// there are rows.
	void UpdateButtons();
	// All: clears the selection when the first row is selected, else selects every row.
	void ToggleAll();

signals:
	void NewRequested();
	void AddRequested();
	void EditRequested();
	void ViewRequested();
	void RemoveRequested();
	void HelpRequested(const QString& topic);

private:
	QTreeWidget* list_;
	QPushButton* edit_;
	QPushButton* view_;
	QPushButton* remove_;
	QPushButton* all_;
};
