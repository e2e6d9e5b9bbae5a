#pragma once

// "Query Device Resource": a node of the device (chosen from its resources or typed) and
// an optional filter. "Send" hands the query to the caller and the dialog stays open with
// its input for the next one; "Close" ends it.

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

class WithQueryDeviceWin : public QDialog {
	Q_OBJECT
public:
	explicit WithQueryDeviceWin(const std::vector<std::string>& choices, QWidget* parent = nullptr);

	[[nodiscard]] std::string Node() const;
	[[nodiscard]] std::string Filter() const;

signals:
	// "Send" was pressed with the node and filter as they stand.
	void QueryRequested();
	// Help was pressed: the manual's topic to show.
	void HelpRequested(const QString& topic);

private:
	QComboBox* node_;
	QLineEdit* filter_;
};
