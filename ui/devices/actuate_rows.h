#pragma once

// The rows the two actuation dialogs share: the command word, its duration and the level,
// each with its label, named as the layout names them and with its tip.

#include <QString>

class NUMBER_FIELD;
class QDialog;
class QPushButton;
class QComboBox;
class QGridLayout;
class QWidget;

struct ACTUATE_ROWS {
	QComboBox* Command = nullptr;
	QComboBox* Duration = nullptr;
	NUMBER_FIELD* Level = nullptr;
};

// AddActuateRows: appends the three rows to `grid` from `row` on. The command list holds
// `words` in order ("Level" shown translated; every entry keeps its word as data) and
// starts with no selection; the duration list starts on the entry for `seconds`; the level
// starts empty. `colon` ends the labels with ":".
ACTUATE_ROWS AddActuateRows(QWidget* parent, QGridLayout* grid, int row, const char* const* words, int wordCount,
                            int seconds, bool colon);

// The word of the chosen command; empty while none is chosen.
QString ChosenWord(const QComboBox* command);
// Chooses the entry holding `word`; none when no entry has it.
void ChooseWord(QComboBox* command, const QString& word);

// FinishActuateLayout: lays out `grid` above the buttons Enter ("ok", the default, returned),
// Cancel ("cancel") and Help ("Help", with no action in these dialogs).
QPushButton* FinishActuateLayout(QDialog* dialog, QGridLayout* grid);
