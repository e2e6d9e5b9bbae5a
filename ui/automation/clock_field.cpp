/*
 * Implements a spin box for one part of a time that can be empty or hold a whole number from 0 to
 * maximum_. The text of the line edit is the sole store of the value: Value() parses it, and
 * SetValue() and stepBy() write it back.
 */
#include "ui/automation/clock_field.h"

#include <QLineEdit>
#include <algorithm>

CLOCK_FIELD::CLOCK_FIELD(int maximum, QWidget* parent) : QAbstractSpinBox(parent), maximum_(maximum)
{
	setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
	setAlignment(Qt::AlignRight);
}

std::optional<int> CLOCK_FIELD::Value() const
{
	bool ok = false;
	// An empty or unreadable text gives no value, which is different from 0.
	const int value = lineEdit()->text().trimmed().toInt(&ok);
	if(!ok)
		return std::nullopt;
	return std::clamp(value, 0, maximum_);
}

void CLOCK_FIELD::SetValue(std::optional<int> value)
{
	// Setting text from code bypasses validate(), so the range is enforced here.
	lineEdit()->setText(value ? QString::number(std::clamp(*value, 0, maximum_)) : QString());
}

void CLOCK_FIELD::stepBy(int steps)
{
	// An empty field steps from 0: up gives 1, down gives -1, which is clamped to 0.
	SetValue(std::clamp(Value().value_or(0) + steps, 0, maximum_));
}

QValidator::State CLOCK_FIELD::validate(QString& input, int&) const
{
	const QString text = input.trimmed();
	if(text.isEmpty())
		return QValidator::Acceptable;
	bool ok = false;
	const int value = text.toInt(&ok);
	// toInt accepts a sign, so "+5" and "-1" have to be refused by this check.
	for(QChar c : text)
		if(!c.isDigit())
			return QValidator::Invalid;
	// With a maximum of 23, "2" is accepted and "24" is refused while typing. Digits too many for
	// an int leave ok false and are refused as well.
	return ok && value <= maximum_ ? QValidator::Acceptable : QValidator::Invalid;
}

QSize CLOCK_FIELD::sizeHint() const
{
	QSize size = QAbstractSpinBox::sizeHint();
	size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 32);
	return size;
}

QAbstractSpinBox::StepEnabled CLOCK_FIELD::stepEnabled() const
{
	const int value = Value().value_or(0);
	StepEnabled enabled;
	if(value < maximum_)
		enabled |= StepUpEnabled;
	// Stepping down from an empty field is allowed because it writes the 0.
	if(value > 0 || !Value())
		enabled |= StepDownEnabled;
	return enabled;
}
