#pragma once

// "Select Network Adapters": the adapters that may be added to discovery, one row each
// (name, status, description text), row i being offer i. A double click on a row asks for
// that one adapter at once.

#include <QDialog>
#include <vector>

#include "devices/discovery_adapters.h"

class QTreeWidget;

class WithNetworkAdaptersWin : public QDialog {
	Q_OBJECT
public:
	explicit WithNetworkAdaptersWin(const std::vector<ADAPTER_OFFER>& offers, QWidget* parent = nullptr);

	QTreeWidget* List() const { return list_; }
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	// The selected rows, first to last.
	[[nodiscard]] std::vector<int> SelectedRows() const;

signals:
	void PickRequested();

private:
	QTreeWidget* list_;
};
