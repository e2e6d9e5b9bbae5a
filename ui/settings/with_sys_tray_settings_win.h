#pragma once

// "System Trays Settings": whether and how the tray icon is used.

#include <QDialog>

#include "config/app_cfg.h"

class QButtonGroup;
class QCheckBox;

class WithSysTraySettingsWin : public QDialog {
	Q_OBJECT
public:
	explicit WithSysTraySettingsWin(const APP_CFG& cfg, QWidget* parent = nullptr);

	// `cfg` with the tray use (0 none, 1 minimise to the tray, 2 close to the tray) and the
	// single-click option as now set.
	[[nodiscard]] APP_CFG Result() const;

private:
	APP_CFG cfg_;
	QButtonGroup* sysTray_;
	QCheckBox* singleClick_;
};
