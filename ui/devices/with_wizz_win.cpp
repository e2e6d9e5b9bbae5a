/*
 * Builds one dialog that holds the controls of all setup pages and reuses it for page after page.
 * RunPage shows the controls named in a bit mask and blocks in a nested event loop; a button, Esc
 * or an outside call to EndPage ends that loop with a code, which RunPage returns. The caller
 * fills and reads the fields through the setters and getters around each run. Field contents carry
 * over to the next page, because a page change only shows or hides widgets.
 */
#include "ui/devices/with_wizz_win.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, const QString& label, const char* name)
{
	QPushButton* button = new QPushButton(label, parent);
	button->setObjectName(name);
	// A focused auto-default button would take over Return from the default button that RunPage
	// selects.
	button->setAutoDefault(false);
	return button;
}

} // namespace

WithWizzWin::WithWizzWin(QWidget* parent) : QDialog(parent)
{
	setObjectName("WizzWin");
	setWindowTitle(tr("Assisted setup"));
	setSizeGripEnabled(true);

	note_ = new QLabel(this);
	note_->setObjectName("Note");
	note_->setTextFormat(Qt::RichText);
	note_->setWordWrap(true);
	note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
	note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

	progress_ = new QProgressBar(this);
	progress_->setObjectName("Progress");
	progress_->setRange(0, 100);

	answer_ = new QLineEdit(this);
	answer_->setObjectName("Answer");

	pickNode_ = new QComboBox(this);
	pickNode_->setObjectName("PickNode");
	pickNode_->setEditable(true);
	pickNode_->setInsertPolicy(QComboBox::NoInsert);

	choose_ = new QComboBox(this);
	choose_->setObjectName("Choose");

	continue_ = Button(this, tr("Continue"), "Continue");
	continue_->setDefault(true);
	yes_ = Button(this, tr("Yes"), "Yes");
	skip_ = Button(this, tr("Skip"), "Skip");
	retry_ = Button(this, tr("Retry"), "Retry");
	help_ = Button(this, tr("Help"), "Help");
	cancel_ = Button(this, tr("Cancel"), "cancel");
	connect(continue_, &QPushButton::clicked, this, [this] { EndPage(kWizzContinue); });
	connect(yes_, &QPushButton::clicked, this, [this] { EndPage(kWizzYes); });
	connect(skip_, &QPushButton::clicked, this, [this] { EndPage(kWizzSkip); });
	connect(retry_, &QPushButton::clicked, this, [this] { EndPage(kWizzRetry); });
	connect(cancel_, &QPushButton::clicked, this, [this] { EndPage(kWizzCancel); });
	// Help only emits a signal; the page keeps running.
	connect(help_, &QPushButton::clicked, this, &WithWizzWin::HelpRequested);

	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addWidget(help_);
	buttons->addStretch(1);
	for(QPushButton* b : {retry_, skip_, yes_, continue_, cancel_})
		buttons->addWidget(b);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(note_, 1);
	box->addWidget(progress_);
	box->addWidget(answer_);
	box->addWidget(pickNode_);
	box->addWidget(choose_);
	box->addLayout(buttons);
	resize(QSize(288, 164).expandedTo(sizeHint()));
}

int WithWizzWin::RunPage(const QString& note, unsigned controls)
{
	note_->setText(note);
	// Cancel is not in the Controls table, so no mask can hide it and each page keeps a way out.
	for(const auto& [widget, flag] : Controls())
		widget->setVisible((controls & flag) != 0);
	// Return presses Continue; on a page that offers no other button, Cancel (or Done).
	const bool cancelAlone =
	    (controls & (kWizzContinueButton | kWizzYesButton | kWizzSkipButton | kWizzRetryButton)) == 0;
	// Help does not count as another button: kWizzProgress | kWizzHelpButton has none of the four
	// tested bits, so Cancel becomes the default.
	continue_->setDefault(!cancelAlone);
	cancel_->setDefault(cancelAlone);
	// A page opens where the page before it was, also when the user moved that one.
	if(pageAt_)
		move(*pageAt_);
	if(controls & kWizzAnswer)
		answer_->setFocus();
	else if(controls & kWizzPickNode)
		pickNode_->setFocus();
	// An event loop ended from outside (the application quitting) counts as Cancel.
	const int result = exec();
	// Read after the loop has ended, so that a move made during this page is included. Before the
	// first page pageAt_ is empty and the window system chooses the place.
	pageAt_ = pos();
	// Results outside these four, such as the 0 of a loop ended without a button, fall through to
	// kWizzCancel.
	for(int known : {kWizzContinue, kWizzRetry, kWizzSkip, kWizzYes})
		if(result == known)
			return result;
	return kWizzCancel;
}

// Hides the dialog and lets the exec() in RunPage return `result`. Code that reacts to a device
// may call it too while a page is running.
void WithWizzWin::EndPage(int result)
{
	done(result);
}

void WithWizzWin::reject()
{
	EndPage(kWizzCancel);
}

// The one table that RunPage and Shown share. A control left out of it would keep its visibility
// from page to page and be missing from Shown.
std::vector<std::pair<QWidget*, unsigned>> WithWizzWin::Controls() const
{
	return {{progress_, kWizzProgress}, {answer_, kWizzAnswer},           {pickNode_, kWizzPickNode},
	        {choose_, kWizzChoose},     {continue_, kWizzContinueButton}, {yes_, kWizzYesButton},
	        {skip_, kWizzSkipButton},   {retry_, kWizzRetryButton},       {help_, kWizzHelpButton}};
}

QString WithWizzWin::Note() const
{
	return note_->text();
}

// Rebuilds the mask from the widgets. isHidden() looks at a widget's own flag, unlike isVisible(),
// so the result also holds while the dialog itself is closed. A page run with kWizzAnswer |
// kWizzContinueButton gives 2 | 16 = 18.
unsigned WithWizzWin::Shown() const
{
	unsigned shown = 0;
	for(const auto& [widget, flag] : Controls())
		if(!widget->isHidden())
			shown |= flag;
	return shown;
}

QString WithWizzWin::Answer() const
{
	return answer_->text().trimmed();
}

void WithWizzWin::SetAnswer(const QString& text)
{
	answer_->setText(text);
}

QString WithWizzWin::PickText() const
{
	return pickNode_->currentText().trimmed();
}

void WithWizzWin::SetPickChoices(const QStringList& choices)
{
	pickNode_->clear();
	pickNode_->addItems(choices);
	// Adding items to an empty combo box selects the first one, so the selection and the text are
	// cleared again. SetPickText must therefore come after this call, not before it.
	pickNode_->setCurrentIndex(-1);
	pickNode_->setEditText({});
}

void WithWizzWin::SetPickText(const QString& text)
{
	pickNode_->setEditText(text);
}

int WithWizzWin::ChosenType() const
{
	return choose_->currentIndex();
}

void WithWizzWin::SetTypes(const QStringList& types)
{
	choose_->clear();
	choose_->addItems(types);
	// Undoes the automatic selection of the first item, so that ChosenType stays -1 until the user
	// picks.
	choose_->setCurrentIndex(-1);
}

int WithWizzWin::Progress() const
{
	return progress_->value();
}

// QProgressBar ignores a value outside its range of 0 to 100 and keeps the old one.
void WithWizzWin::SetProgress(int value)
{
	progress_->setValue(value);
}

// Changes the label only: the button still ends the page with kWizzCancel, and nothing here sets
// the label back.
void WithWizzWin::SetDone()
{
	cancel_->setText(tr("Done"));
}
