#pragma once

// "Actuate Device Control Group": one command to every control of a group: a word with an
// optional duration, or a level. Neither the group nor the command is chosen at first, and
// Enter stays disabled until both are (and "Level" has a number).

#include <QDialog>
#include <string>
#include <vector>

#include "devices/forms/actuate_command.h"

class NUMBER_FIELD;
class QComboBox;
class QPushButton;

class WithActuateGroupWin : public QDialog {
	Q_OBJECT
public:
	explicit WithActuateGroupWin(const std::vector<std::string>& groups, QWidget* parent = nullptr);

	// The choice as it stands; the raw fields stay unused.
	[[nodiscard]] ACTUATE_CHOICE Result() const;

	[[nodiscard]] QString Group() const;
	void SetGroup(const QString& group);
	[[nodiscard]] QString Command() const;
	void SetCommand(const QString& command);

private:
	void ApplyRules();

	QComboBox* group_;
	QComboBox* command_;
	QComboBox* duration_;
	NUMBER_FIELD* level_;
	QPushButton* ok_;
};
