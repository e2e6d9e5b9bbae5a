#pragma once

// "Query Device Resource Response": the node that was asked for, a waiting line until the
// device answers, then the answer. Whatever a device sends is shown as plain text.

#include <QDialog>
#include <string>

class QPlainTextEdit;

class WithShowQueryDeviceWin : public QDialog {
	Q_OBJECT
public:
	// `node` as it is shown (IPSO ids named); `deviceName` for the waiting line.
	WithShowQueryDeviceWin(const std::string& node, const std::string& deviceName, QWidget* parent = nullptr);

	// The device's answer; each replaces the previous one.
	void ShowResponse(const std::string& text);
	[[nodiscard]] QString ResponseText() const;
	[[nodiscard]] bool Answered() const { return answered_; }

private:
	QPlainTextEdit* response_;
	bool answered_ = false;
};
