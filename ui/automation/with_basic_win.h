#pragma once

// "Basic Program": the BASIC program in a multi-line editor. It opens with the stored text
// and, once "Enter" closed it, tells whether the user changed it (the stored text itself
// is never rewritten by merely showing it: line ends and bytes that are not UTF-8 stay).

#include <QDialog>
#include <optional>
#include <string>

class QPlainTextEdit;

class WithBasicWin : public QDialog {
	Q_OBJECT
public:
	explicit WithBasicWin(const std::string& program, QWidget* parent = nullptr);

	// The text to store when the user changed it; none when it is as it opened.
	[[nodiscard]] std::optional<std::string> Changed() const;

private:
	std::string stored_;
	std::string shown_;
	QPlainTextEdit* editor_;
};
