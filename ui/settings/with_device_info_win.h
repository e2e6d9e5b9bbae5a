#pragma once

// The device information window: a read-only report about one device, closed with
// "Close".

#include <QDialog>

class QTextBrowser;

class WithDeviceInfoWin : public QDialog {
	Q_OBJECT
public:
	// `report` is HTML in which every text from the device is already escaped.
	WithDeviceInfoWin(const QString& title, const QString& report, QWidget* parent = nullptr);

	[[nodiscard]] QTextBrowser* Info() const { return info_; }

private:
	QTextBrowser* info_;
};
