/*
 * Shows a BASIC program in a plain text editor and reports an edit by comparing the editor's text
 * with what it held on opening. The constructor keeps both the stored text and the text as the
 * editor returned it, and Changed() gives these two and the current text to BasicTextFromEditor.
 */
#include "ui/automation/with_basic_win.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "automation/basic_text.h"
#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"

WithBasicWin::WithBasicWin(const std::string& program, QWidget* parent)
    : QDialog(parent), stored_(program), editor_(new QPlainTextEdit(this))
{
	setObjectName("BasicWin");
	setWindowTitle(tr("Basic Program"));
	setSizeGripEnabled(true);

	editor_->setObjectName("Basic");
	editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
	editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
	editor_->setTabChangesFocus(false);
	editor_->setPlainText(QString::fromStdString(BasicEditorText(program)));
	// Read back from the editor, not taken from `program`, because the editor turns line ends into
	// its own form. Comparing with the original would report a change nobody made.
	shown_ = editor_->toPlainText().toStdString();

	// The program's language has its own topic in the manual's contents; the button itself
	// opens nothing here.
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	// Otherwise the Return key could press Help while it has the focus.
	help->setAutoDefault(false);
	QHBoxLayout* bottom = new QHBoxLayout;
	bottom->addWidget(help);
	bottom->addStretch(1);
	bottom->addWidget(EnterCancelButtons(this));
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(editor_, 1);
	box->addLayout(bottom);

	const QFontMetrics metrics = fontMetrics();
	// The size follows the font, but is not smaller than the layout asks for.
	resize(QSize(metrics.averageCharWidth() * 400 / 6, metrics.height() * 200 / 13).expandedTo(sizeHint()));
}

std::optional<std::string> WithBasicWin::Changed() const
{
	return BasicTextFromEditor(stored_, shown_, editor_->toPlainText().toStdString());
}
