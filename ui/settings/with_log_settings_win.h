#pragma once

// "Log Settings": how often a new log file starts.

#include <QDialog>

#include "eventlog/log_records.h"

class QButtonGroup;

class WithLogSettingsWin : public QDialog {
	Q_OBJECT
public:
	// Opens with the period of `settings` chosen (none when it is out of range).
	explicit WithLogSettingsWin(const LOG_SETTINGS& settings, QWidget* parent = nullptr);

	// The settings as now chosen; Period is -1 while no period is chosen.
	[[nodiscard]] LOG_SETTINGS Result() const;

	[[nodiscard]] int Period() const;
	void SetPeriod(int period);

signals:
	void HelpRequested(const QString& topic);

private:
	QButtonGroup* saveTime_;
};
