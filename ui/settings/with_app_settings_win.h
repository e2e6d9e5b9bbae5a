#pragma once

// "Application Settings": how devices and controls are named, and the update check at
// start (offered only by a build with an update server).

#include <QDialog>

#include "config/app_cfg.h"

class QCheckBox;

class WithAppSettingsWin : public QDialog {
	Q_OBJECT
public:
	// Without `updateServer` the update check is not offered and keeps its value.
	WithAppSettingsWin(const APP_CFG& cfg, bool updateServer, QWidget* parent = nullptr);

	// `cfg` with the options as now set.
	[[nodiscard]] APP_CFG Result() const;

signals:
	void HelpRequested(const QString& topic);

private:
	APP_CFG cfg_;
	QCheckBox* showIp_;
	QCheckBox* showNode_;
	QCheckBox* checkUpdates_;
};
