#pragma once

// "Manage Devices": every managed device, one row each (name, address, adapter number,
// description), row i being device i. The buttons only ask: New.., Add.., Edit.. (and a
// double-click), View.. and Delete.. emit their requests and the caller acts on the
// devices and keeps the rows in step. All clears the selection when the first row is
// selected, else selects every row.

#include <QDialog>
#include <string>
#include <vector>

#include "ui/common/list_manager.h"

class QPushButton;
class QTreeWidget;

struct DEVICE_ROW {
	std::string Name;
	std::string IpAdr;
	int NetIfaceNum = 0;
	std::string Description;
};

class WithManageDevicesWin : public QDialog, public LIST_ROWS {
	Q_OBJECT
public:
	// The list's columns.
	enum COLUMN : int { kNameColumn, kIpColumn, kNetIfColumn, kDescriptionColumn };

	explicit WithManageDevicesWin(const std::vector<DEVICE_ROW>& rows, QWidget* parent = nullptr);

	void AppendRow(const DEVICE_ROW& values);
	// Edit.., View.. and Delete.. act while a row is selected or under the cursor; All while
	// there are rows.
	void UpdateButtons();

signals:
	void NewRequested();
	void AddRequested();
	void EditRequested();
	void ViewRequested();
	void RemoveRequested();
	void HelpRequested(const QString& topic);

private:
	QPushButton* edit_;
	QPushButton* view_;
	QPushButton* remove_;
	QPushButton* all_;
};
