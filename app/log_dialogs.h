#pragma once

// The two dialogs of the event log: choosing the separators of an export, and choosing how
// often a new log file starts.

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QPushButton;

// "Export Log": the column and line separators.
class WithExportWin : public QDialog {
	Q_OBJECT
public:
	explicit WithExportWin(QWidget* parent = nullptr);
	QComboBox* ColSeparator;
	QComboBox* LineSeparator;
};

// "Log Settings": the period of the log files (0 daily to 3 yearly).
class WithLogSettingsWin : public QDialog {
	Q_OBJECT
public:
	explicit WithLogSettingsWin(QWidget* parent = nullptr);
	int Period() const;
	void SetPeriod(int period);
	QButtonGroup* SaveTime;
	QPushButton* HelpButton;
};

// The 19 separator characters offered for an export, in their list order.
inline constexpr char kLogSeparators[] = {'\t', '\n', '\r', ',', ';', '.', '/', '\\', '~', '!',
                                          '@', '#', '$', '%', '^', '&', '*', '_', '+'};

// FillSeparators fills `list` with the separators and selects entry `index` (`fill` true),
// or gives the separator of the list's current entry, NUL when none is selected.
char FillSeparators(QComboBox* list, int index, bool fill);
