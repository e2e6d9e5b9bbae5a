#pragma once

// "Device %s Counts": the three packet counters of one device as they were at opening,
// with Clear (the caller clears them; the window closes as cancelled) and Close.

#include <QDialog>
#include <string>

#include "devices/device_counts.h"

class QTreeWidget;

class WithDeviceCountWin : public QDialog {
	Q_OBJECT
public:
	WithDeviceCountWin(const std::string& deviceName, const DEVICE_COUNTS& counts, QWidget* parent = nullptr);

	// True when the user chose Clear.
	[[nodiscard]] bool Cleared() const { return cleared_; }
	QTreeWidget* CountList() const { return list_; }

signals:
	// Help was pressed: the manual's topic to show.
	void HelpRequested(const QString& topic);

private:
	QTreeWidget* list_;
	bool cleared_ = false;
};
