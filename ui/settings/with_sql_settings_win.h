#pragma once

// "SQL Settings": the database of the SQL event log. The password is shown masked.

#include <QDialog>

#include "eventlog/sql_log.h"

class QComboBox;
class QLineEdit;

class WithSqlSettingsWin : public QDialog {
	Q_OBJECT
public:
	// Opens on `cfg`. "Oracle SQL" is offered only with `offerOracle` (its driver is
	// installed) or when `cfg` already names Oracle.
	WithSqlSettingsWin(const SQL_CFG& cfg, bool offerOracle, QWidget* parent = nullptr);

	// The settings as now entered; Type is -1 while no kind is chosen.
	[[nodiscard]] SQL_CFG Result() const;

signals:
	// Help was pressed: the manual's topic to show.
	void HelpRequested(const QString& topic);

private:
	QComboBox* sqlType_;
	QLineEdit* dataBase_;
	QLineEdit* host_;
	QLineEdit* user_;
	QLineEdit* pwd_;
};
