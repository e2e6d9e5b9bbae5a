#pragma once

// "Network Settings": every non-loopback address of the machine's adapters with its
// adapter's state. "Disable.." flips the cursor row and gives every other selected row the
// same new state; the caller reads the rows back when the dialog closes.

#include <QDialog>
#include <vector>

#include "devices/forms/network_rows.h"

class QPushButton;
class QTreeWidget;

class WithNetworkSettingsWin : public QDialog {
	Q_OBJECT
public:
	explicit WithNetworkSettingsWin(std::vector<NETWORK_ROW> rows, QWidget* parent = nullptr);

	// The rows with the states the user left them in.
	[[nodiscard]] const std::vector<NETWORK_ROW>& Rows() const { return rows_; }
	QTreeWidget* List() const { return list_; }

signals:
	// Help was pressed: the manual's topic to show.
	void HelpRequested(const QString& topic);

private:
	void ToggleRows();
	void CursorMoved();
	void ShowState(int row);

	std::vector<NETWORK_ROW> rows_;
	QTreeWidget* list_;
	QPushButton* toggle_;
};
