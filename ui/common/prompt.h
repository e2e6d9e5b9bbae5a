#pragma once

// Every message box of the application goes through here, so that tests and the GUI test
// runner can answer them. Texts are shown as plain text: what came from a device or a
// file can never turn into markup.
//
// Without a script the box is shown modally. With FERROWICK_PROMPTS=auto in the
// environment (headless runs) nothing is shown: the prompt is written to standard error
// and answered with its default button. A prompt answered without being shown reports its
// title and text as drawn texts (ReportDrawnText) first, as a shown one draws them.

#include <QMessageBox>
#include <QString>
#include <vector>

// kPromptClose: a message that only informs (an input error, a missing choice): the
// exclamation icon and the single button "Close".
enum PROMPT_KIND { kPromptInfo, kPromptWarning, kPromptError, kPromptYesNo, kPromptClose };

// Shows a prompt; returns the button pressed (QMessageBox::Ok, Yes, No or Close).
QMessageBox::StandardButton Prompt(QWidget* parent, PROMPT_KIND kind, const QString& title, const QString& text);

// Asks for one line of text; false when the user cancels. `text` holds the proposal on
// entry and the answer on return.
bool PromptText(QWidget* parent, const QString& title, const QString& label, QString& text);

// Test seam: the next prompts are answered with these buttons, in order, without showing
// anything; every prompt (scripted or not) is recorded.
struct PROMPT_RECORD {
	PROMPT_KIND kind;
	QString title;
	QString text;
};
void ScriptPromptAnswers(std::initializer_list<QMessageBox::StandardButton> answers);
const std::vector<PROMPT_RECORD>& PromptHistory();
void ClearPromptHistory();
// Drops answers scripted and not used yet, and the history: a test starts from nothing.
void ResetPrompts();
