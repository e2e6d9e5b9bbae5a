#pragma once

// "Export Log": the column and line separators of an exported log.

#include <QDialog>

#include "eventlog/log_records.h"

class QComboBox;

class WithExportWin : public QDialog {
	Q_OBJECT
public:
	// Opens on the separators of `choice`.
	explicit WithExportWin(const LOG_EXPORT& choice, QWidget* parent = nullptr);

	// The separators now selected; NUL for a list with no entry selected.
	[[nodiscard]] LOG_EXPORT Result() const;

	void SetColumnSeparator(char c);
	void SetLineSeparator(char c);

private:
	QComboBox* colSeparator_;
	QComboBox* lineSeparator_;
};

// Fills `list` with the 19 separators, each entry carrying its character, and selects
// entry `index` (-1: none).
void FillSeparators(QComboBox* list, int index);
// The separator of the list's current entry, NUL when none is selected.
[[nodiscard]] char SelectedSeparator(const QComboBox* list);
