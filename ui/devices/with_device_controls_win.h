#pragma once

// "Manage Device Controls": the controls of one device, one row each (name, node,
// description), row i being control i. The buttons only ask: Edit.., New.. and Remove..
// emit their requests and the caller acts on the device and keeps the rows in step. All
// clears the selection when every row is selected, else selects every row.

#include <QDialog>
#include <string>
#include <vector>

#include "ui/common/list_manager.h"

class QPushButton;
class QTreeWidget;

struct CONTROL_ROW {
	std::string Name;
	std::string Node;
	std::string Description;
};

class WithDeviceControlsWin : public QDialog, public LIST_ROWS {
	Q_OBJECT
public:
	explicit WithDeviceControlsWin(const std::vector<CONTROL_ROW>& rows, QWidget* parent = nullptr);

	void SetRow(int row, const CONTROL_ROW& values);
	void AppendRow(const CONTROL_ROW& values);
	// Edit.. and Remove.. together, All, and New.. on their own.
	void EnableButtons(bool editRemove, bool all, bool add);

signals:
	void EditRequested();
	void NewRequested();
	void RemoveRequested();
	void HelpRequested(const QString& topic);

private:
	QPushButton* edit_;
	QPushButton* add_;
	QPushButton* remove_;
	QPushButton* all_;
};
