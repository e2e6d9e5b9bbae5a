#pragma once

// Every file dialog of the application goes through here, so that tests and the GUI test
// runner can answer them. Without a script the dialog is shown modally.

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

struct FILE_CHOICE {
	bool save = false; // a dialog for saving (else for opening an existing file)
	QString title;
	QStringList filters;       // "Iot log files (*.log)", "All files (*)"
	QString defaultSuffix;     // added when the user types a name without one
	QString folder;            // where the dialog starts
	QString fileName;          // the name it offers
	bool chooseFolder = false; // a folder is chosen, not a file
};

// Shows the dialog; the chosen path, or nothing when the user cancels.
std::optional<QString> ChooseFile(QWidget* parent, const FILE_CHOICE& choice);

// Test seam: the next dialogs are answered with these paths (nothing: cancelled), in order,
// without showing anything; every dialog (scripted or not) is recorded.
void ScriptFileChoices(std::initializer_list<std::optional<QString>> answers);
const std::vector<FILE_CHOICE>& FileChoiceHistory();
void ClearFileChoiceHistory();
