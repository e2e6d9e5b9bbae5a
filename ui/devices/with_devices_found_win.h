#pragma once

// "Devices Found": the devices that discovery heard and that are not managed yet, one row
// each (name, address, adapter number, description). Each row stands for its entry through
// the entry's address, which no other entry of the found list has. The window only asks:
// "Networks.." and a double click emit their requests, and the caller acts on the entries.

#include <QDialog>
#include <string>
#include <vector>

class QProgressBar;
class QTreeWidget;

struct FOUND_ROW {
	std::string Name;
	std::string IpAdr;
	int NetIfaceNum = 0;
	std::string Description;
};

class WithDevicesFoundWin : public QDialog {
	Q_OBJECT
public:
	explicit WithDevicesFoundWin(const std::vector<FOUND_ROW>& rows, QWidget* parent = nullptr);

	QTreeWidget* List() const { return list_; }
	[[nodiscard]] int RowCount() const;
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	// The selected rows, first to last.
	[[nodiscard]] std::vector<int> SelectedRows() const;
	// The address of the entry a row stands for.
	[[nodiscard]] std::string RowAddress(int row) const;
	void AppendRow(const FOUND_ROW& values);

	// The "Scanning" bar: 0 or 100 of 100; Blink turns one into the other.
	[[nodiscard]] int Scanning() const;
	void Blink();

signals:
	void NetworksRequested();
	// A double click on a row.
	void AddRequested();

private:
	QTreeWidget* list_;
	QProgressBar* scanning_;
};
