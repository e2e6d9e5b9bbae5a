#pragma once

// "Application Settings": how devices and controls are named, and the update check at
// start.

#include <QDialog>

#include "config/app_cfg.h"

class QCheckBox;

class WithAppSettingsWin : public QDialog {
	Q_OBJECT
public:
	explicit WithAppSettingsWin(const APP_CFG& cfg, QWidget* parent = nullptr);

	// `cfg` with the three options as now set.
	[[nodiscard]] APP_CFG Result() const;

signals:
	void HelpRequested(const QString& topic);

private:
	APP_CFG cfg_;
	QCheckBox* showIp_;
	QCheckBox* showNode_;
	QCheckBox* checkUpdates_;
};
