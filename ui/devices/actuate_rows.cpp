/*
 * Builds the widgets two actuation dialogs have in common and reads the chosen command back.
 * AddActuateRows makes the fields and puts them in the caller's grid; FinishActuateLayout then
 * sets that grid above the buttons and installs the whole as the dialog's layout, so it is called
 * once per dialog. ChosenWord and ChooseWord go by the item data of the command list, not its
 * text, which keeps the command words independent of the display language.
 */
#include "ui/devices/actuate_rows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/forms/actuate_command.h"
#include "ui/common/duration_list.h"
#include "ui/common/number_field.h"

namespace {
// Free functions have no tr() of their own; the context here must match the one in the
// QT_TRANSLATE_NOOP marks below.
QString Tr(const char* text)
{
	return QCoreApplication::translate("ACTUATE", text);
}

// The colon is added after translation, so one catalogue entry serves labels with and without it.
QLabel* AddLabel(QWidget* parent, QGridLayout* grid, int row, const char* name, const char* text, bool colon)
{
	QLabel* label = new QLabel(Tr(text) + (colon ? ":" : ""), parent);
	label->setObjectName(name);
	grid->addWidget(label, row, 0);
	return label;
}
} // namespace

ACTUATE_ROWS AddActuateRows(QWidget* parent, QGridLayout* grid, int row, const char* const* words, int wordCount,
                            int seconds, bool colon)
{
	ACTUATE_ROWS rows;
	rows.Command = new QComboBox(parent);
	rows.Command->setObjectName("Command");
	rows.Command->setToolTip(Tr("This is the IoT device resource for this control. "));
	for(int i = 0; i < wordCount; i++) {
		const QString word = QString::fromLatin1(words[i]);
		rows.Command->addItem(word == kLevelCommand ? Tr(kLevelCommand) : word, word);
	}
	// Filling the list made its first entry current; this undoes it.
	rows.Command->setCurrentIndex(-1);
	AddLabel(parent, grid, row, "CommandLabel", QT_TRANSLATE_NOOP("ACTUATE", "Command"), colon)->setBuddy(rows.Command);
	// The row moves on only after label and field have used it: starting at 1, the pairs land in
	// rows 1, 2 and 3.
	grid->addWidget(rows.Command, row++, 1);

	rows.Duration = new QComboBox(parent);
	rows.Duration->setObjectName("Duration");
	rows.Duration->setToolTip(Tr("The time for an activation, like driving a relay, to last."));
	DurationList(rows.Duration, seconds, true, false);
	AddLabel(parent, grid, row, "DurationLabel", QT_TRANSLATE_NOOP("ACTUATE", "Duration"), colon)
	    ->setBuddy(rows.Duration);
	grid->addWidget(rows.Duration, row++, 1);

	rows.Level = new NUMBER_FIELD(parent);
	rows.Level->setObjectName("Level");
	rows.Level->SetStep(1.0);
	rows.Level->setToolTip(Tr("If the devices control value is above the upper level or below the lower level then it "
	                          "is concidered to be active (unless invert is ticked)"));
	AddLabel(parent, grid, row, "LevelLabel", QT_TRANSLATE_NOOP("ACTUATE", "Level"), colon)->setBuddy(rows.Level);
	grid->addWidget(rows.Level, row, 1);
	grid->setColumnStretch(1, 1);
	return rows;
}

QString ChosenWord(const QComboBox* command)
{
	return command->currentIndex() < 0 ? QString() : command->currentData().toString();
}

void ChooseWord(QComboBox* command, const QString& word)
{
	// findData gives -1 for an unknown word, and that index clears the selection.
	command->setCurrentIndex(command->findData(word));
}

QPushButton* FinishActuateLayout(QDialog* dialog, QGridLayout* grid)
{
	QDialogButtonBox* buttons = new QDialogButtonBox(dialog);
	QPushButton* ok = buttons->addButton(Tr("Enter"), QDialogButtonBox::AcceptRole);
	ok->setObjectName("ok");
	ok->setDefault(true);
	buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	buttons->addButton(Tr("Help.."), QDialogButtonBox::HelpRole)->setObjectName("Help");
	QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
	QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
	// The grid gets its owner here: addLayout puts it under the dialog's layout.
	QVBoxLayout* box = new QVBoxLayout(dialog);
	box->addLayout(grid);
	box->addStretch(1);
	box->addWidget(buttons);
	return ok;
}
