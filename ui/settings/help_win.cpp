/*
 * Displays manual topics in a text browser and keeps a browsing history. ShowTopic() and
 * LinkClicked() add to the history, while Back() and Forward() only move the index within it. All
 * of them end in Display(), which renders the page and refreshes the two buttons from the index,
 * so the index must be updated first.
 */
#include "ui/settings/help_win.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/common/image_list.h"

// The manual is held by reference and must outlive the window.
HelpWin::HelpWin(const MANUAL& manual, QWidget* parent) : QWidget(parent, Qt::Window), manual_(manual)
{
	setObjectName("HelpWin");
	setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Help));
	text_ = new QTextBrowser(this);
	text_->setObjectName("Text");
	// Links are followed here, between topics; nothing is fetched from outside.
	text_->setOpenLinks(false);
	text_->setOpenExternalLinks(false);
	text_->setSearchPaths({":/manual"});
	// The default style sheet applies only to HTML set afterwards, so it has to be in place before
	// the first topic is shown.
	text_->document()->setDefaultStyleSheet(QString::fromStdString(manual.style));
	connect(text_, &QTextBrowser::anchorClicked, this, &HelpWin::LinkClicked);

	back_ = new QPushButton(tr("Back"), this);
	back_->setObjectName("Back");
	forward_ = new QPushButton(tr("Forward"), this);
	forward_->setObjectName("Forward");
	connect(back_, &QPushButton::clicked, this, &HelpWin::Back);
	connect(forward_, &QPushButton::clicked, this, &HelpWin::Forward);
	QHBoxLayout* buttons = new QHBoxLayout;
	buttons->addWidget(back_);
	buttons->addWidget(forward_);
	buttons->addStretch(1);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(buttons);
	box->addWidget(text_, 1);
	resize(640, 560);
	EnableButtons();
}

// A new topic drops whatever lay ahead: with A, B, C visited and B shown, opening D leaves A, B, D
// with the index at 2. An unknown link changes nothing, and the topic already shown is not added
// twice.
bool HelpWin::ShowTopic(const std::string& link)
{
	if(!manual_.Find(link))
		return false;
	if(!history_.empty() && history_[at_] == link)
		return true;
	if(!history_.empty())
		history_.resize(at_ + 1);
	history_.push_back(link);
	at_ = history_.size() - 1;
	Display(link);
	return true;
}

std::string HelpWin::CurrentTopic() const
{
	return history_.empty() ? std::string() : history_[at_];
}

void HelpWin::Back()
{
	// The index is unsigned, so stepping back from 0 would wrap to a huge value.
	if(at_ == 0)
		return;
	Display(history_[--at_]);
}

void HelpWin::Forward()
{
	// Adding to the index rather than subtracting from the size keeps the test right for an empty
	// history, where size() - 1 would wrap.
	if(at_ + 1 >= history_.size())
		return;
	Display(history_[++at_]);
}

// An open page keeps its old title until the next topic is displayed.
void HelpWin::SetManualName(const QString& name)
{
	manualName_ = name;
}

void HelpWin::Display(const std::string& link)
{
	const MANUAL_TOPIC* topic = manual_.Find(link);
	if(!topic)
		return;
	const QString title = QString::fromStdString(topic->title);
	setWindowTitle(manualName_.isEmpty() ? title : tr("%1 - %2").arg(title, manualName_));
	text_->setHtml(QString::fromStdString(topic->text));
	EnableButtons();
}

void HelpWin::LinkClicked(const QUrl& url)
{
	// A URL lowers the case of its host: the topic is named by the rest.
	const QUrl prefix(QString::fromLatin1(kManualPrefix));
	// The prefix is parsed as a URL too, so both hosts are compared in the same form. The path
	// must be the prefix path plus a bare file name, which turns away deeper paths.
	if(url.scheme() != prefix.scheme() || url.host() != prefix.host() || url.path() != prefix.path() + url.fileName())
		return;
	// The link is rebuilt from the constant to restore the prefix's own spelling, as the lookup
	// takes the address as text.
	ShowTopic(kManualPrefix + url.fileName().toStdString());
}

void HelpWin::EnableButtons()
{
	back_->setEnabled(at_ > 0);
	forward_->setEnabled(at_ + 1 < history_.size());
}
