#pragma once

// The settings of one device, new or existing: name, address, the adapter used for IPv6,
// description, logging level, keep-alive period, reply time-out and retry count, DTLS with
// a pre-shared key (shown masked) and IPSO names. The adapter list is enabled only for an
// IPv6 address. OK runs the given check first; an input it refuses is told in a prompt and
// the dialog stays open with the input. Query.. and Controls.. only ask (for a device that
// announced resources); the caller opens those windows.

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "devices/forms/device_settings.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

class WithDeviceEditWin : public QDialog {
	Q_OBJECT
public:
	using CHECK = std::function<std::optional<DEVICE_INPUT_ERROR>(const DEVICE_INPUT&)>;

	// `cfg` the settings shown (the defaults for a new device), `adapters` the entries after
	// "Any", `hasResources` whether Query.. and Controls.. act.
	WithDeviceEditWin(const DEVICE_CFG& cfg, const std::vector<NETIF_ENTRY>& adapters, bool hasResources,
	                  QWidget* parent = nullptr);

	void SetCheck(CHECK check) { check_ = std::move(check); }
	[[nodiscard]] DEVICE_INPUT Result() const;
	// The polling-period entry shown at opening.
	[[nodiscard]] int OpeningPeriodIndex() const { return openingPeriod_; }

signals:
	void QueryRequested();
	void CtrlsRequested();

private:
	// Name, address, adapter, description, logging level, polling period, timeout, retries.
	void BuildAddressRows(QFormLayout* form, const DEVICE_CFG& cfg);
	// TLS, the key and its id, IPSO identifiers.
	void BuildSecurityRows(QFormLayout* form, const DEVICE_CFG& cfg);
	// "Query.." and "Controls..", which act only for a device with resources.
	QHBoxLayout* BuildOpenButtons(bool hasResources);
	// "Enter", "Cancel" and "Help..".
	QDialogButtonBox* BuildButtons();
	void IpRule();
	void Enter();

	std::vector<NETIF_ENTRY> adapters_;
	CHECK check_;
	int openingPeriod_ = 0;
	QLineEdit* name_;
	QLineEdit* ipAdr_;
	QComboBox* netIf_;
	QLineEdit* description_;
	QComboBox* logging_;
	QComboBox* period_;
	QSpinBox* timeout_;
	QSpinBox* retries_;
	QCheckBox* tls_;
	QLineEdit* pskKey_;
	QLineEdit* pskId_;
	QCheckBox* useIpso_;
};
