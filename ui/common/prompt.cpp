/*
 * Records each prompt and then finds its answer. Prompt tries the scripted answers first, then the
 * automatic mode, and only then shows a modal box. PromptText knows the automatic mode but does
 * not draw on the scripted answers. Script and history are shared by the whole process, so
 * leftovers of one test reach the next unless ResetPrompts runs between them.
 */
#include "ui/common/prompt.h"

#include "ui/common/drawn_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QInputDialog>
#include <deque>
#include <vector>

namespace {
std::deque<QMessageBox::StandardButton> scripted;
std::vector<PROMPT_RECORD> history;

bool AutoAnswer()
{
	// Read at every prompt, and only the exact word "auto" counts.
	const char* mode = std::getenv("FERROWICK_PROMPTS");
	return mode && std::strcmp(mode, "auto") == 0;
}
// A prompt answered without being shown still tells its texts to whoever watches the
// drawn texts, before it answers; a shown box draws them itself.
void ReportUnshown(const QString& title, const QString& text)
{
	ReportDrawnText(title);
	ReportDrawnText(text);
}
} // namespace

QMessageBox::StandardButton Prompt(QWidget* parent, PROMPT_KIND kind, const QString& title, const QString& text)
{
	history.push_back({kind, title, text});
	QMessageBox::StandardButton fallback = kind == kPromptYesNo   ? QMessageBox::No
	                                       : kind == kPromptClose ? QMessageBox::Close
	                                                              : QMessageBox::Ok;
	// Comes before the automatic mode, so a script can answer Yes where that mode would say No.
	if(!scripted.empty()) {
		ReportUnshown(title, text);
		QMessageBox::StandardButton answer = scripted.front();
		scripted.pop_front();
		return answer;
	}
	if(AutoAnswer()) {
		ReportUnshown(title, text);
		std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
		return fallback;
	}
	QMessageBox box(parent);
	box.setWindowTitle(title);
	box.setTextFormat(Qt::PlainText);
	box.setText(text);
	switch(kind) {
	case kPromptInfo: box.setIcon(QMessageBox::Information); break;
	case kPromptWarning:
	case kPromptClose: box.setIcon(QMessageBox::Warning); break;
	case kPromptError: box.setIcon(QMessageBox::Critical); break;
	case kPromptYesNo: box.setIcon(QMessageBox::Question); break;
	}
	if(kind == kPromptYesNo) {
		// Enter then picks No, the same answer the automatic mode gives.
		box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
		box.setDefaultButton(QMessageBox::No);
	}
	else if(kind == kPromptClose)
		box.setStandardButtons(QMessageBox::Close);
	else
		box.setStandardButtons(QMessageBox::Ok);
	int r = box.exec();
	// Only Yes and No need telling apart; in the other boxes the fallback is the single button
	// shown.
	return r == QMessageBox::Yes || r == QMessageBox::No ? static_cast<QMessageBox::StandardButton>(r) : fallback;
}

void ScriptPromptAnswers(std::initializer_list<QMessageBox::StandardButton> answers)
{
	// Appended, so scripting Yes and later No answers the next two prompts in that order.
	scripted.insert(scripted.end(), answers.begin(), answers.end());
}

// Refers to the live history: later prompts add to it and clearing empties it, so copy what has to
// last.
const std::vector<PROMPT_RECORD>& PromptHistory()
{
	return history;
}
void ClearPromptHistory()
{
	history.clear();
}

void ResetPrompts()
{
	scripted.clear();
	history.clear();
}

bool PromptText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
	history.push_back({kPromptInfo, title, label});
	// Counts as a cancel, so the caller's proposal stays untouched.
	if(AutoAnswer()) {
		ReportUnshown(title, label);
		return false;
	}
	bool ok = false;
	QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
	if(ok)
		text = answer;
	return ok;
}
