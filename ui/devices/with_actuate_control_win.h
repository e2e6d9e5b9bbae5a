#pragma once

// "Actuate Device Control <name>": one command to one control: a word with an optional
// duration, a level, or a raw payload in a chosen content format. It opens with the command
// that reverses the control's reported value and with the control's remembered raw mode,
// payload, format and duration; Enter stays disabled while "Level" has no number.

#include <QDialog>

#include "devices/forms/actuate_command.h"

class NUMBER_FIELD;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class WithActuateControlWin : public QDialog {
	Q_OBJECT
public:
	explicit WithActuateControlWin(const ACTUATE_SETTINGS& settings, QWidget* parent = nullptr);

	// The choice as it stands.
	[[nodiscard]] ACTUATE_CHOICE Result() const;

	[[nodiscard]] QString Command() const;
	void SetCommand(const QString& command);

private:
	void ApplyRules();

	QComboBox* command_;
	QComboBox* duration_;
	NUMBER_FIELD* level_;
	QCheckBox* useRaw_;
	QLineEdit* rawCmd_;
	QComboBox* rawFormat_;
	QPushButton* ok_;
};
