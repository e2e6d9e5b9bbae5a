#pragma once

// "Multicast Settings": which groups discovery polls on one adapter, a custom group with
// its port, and whether background discovery uses the adapter.

#include <QDialog>

#include "devices/discovery.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

class WithEditMulticastsWin : public QDialog {
	Q_OBJECT
public:
	explicit WithEditMulticastsWin(const DISCOVER_NET& entry, QWidget* parent = nullptr);

	// The entry given with the dialog's eight settings in place of its own.
	[[nodiscard]] DISCOVER_NET Entry() const;

signals:
	void HelpRequested(const QString& topic);

private:
	DISCOVER_NET entry_;
	QCheckBox* ipv4_;
	QCheckBox* ipv6Link_;
	QCheckBox* ipv6Realm_;
	QCheckBox* ipv6Site_;
	QGroupBox* custom_;
	QLineEdit* customIp_;
	QSpinBox* customPort_;
	QCheckBox* backGround_;
};
