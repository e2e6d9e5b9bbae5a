#pragma once

// The manual's window: shows one topic at a time, follows the links between topics and
// keeps the topics visited for Back and Forward.

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "manual/manual_export.h"

class QPushButton;
class QTextBrowser;
class QUrl;

class HelpWin : public QWidget {
	Q_OBJECT
public:
	explicit HelpWin(const MANUAL& manual, QWidget* parent = nullptr);

	// Shows the topic at `link` (a topic address); false, with page and title kept, when
	// there is no such topic.
	bool ShowTopic(const std::string& link);
	[[nodiscard]] std::string CurrentTopic() const;
	void Back();
	void Forward();
	// The window's title is the topic's title followed by `name` (that of the manual);
	// the topic's title alone while no name is set.
	void SetManualName(const QString& name);

private:
	void Display(const std::string& link);
	void LinkClicked(const QUrl& url);
	void EnableButtons();

	const MANUAL& manual_;
	QTextBrowser* text_;
	QPushButton* back_;
	QPushButton* forward_;
	std::vector<std::string> history_;
	size_t at_ = 0; // index of the shown topic in history_
	QString manualName_;
};
