#include "ui/common/number_field.h"

#include <QLineEdit>
#include <charconv>
#include <cmath>
#include <string>

#include "coap/number_text.h"

namespace {
// The whole text as a finite number, or none.
std::optional<double> Parse(const QString& text)
{
	std::string s = text.trimmed().toStdString();
	if(s.size() > 1 && s[0] == '+' && s[1] != '-')
		s.erase(0, 1);
	if(s.empty())
		return std::nullopt;
	double value = 0;
	const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
	if(error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
		return std::nullopt;
	return value;
}

// A text that may still become a number as the user goes on typing.
bool MayBecomeNumber(const QString& text)
{
	static const QString allowed = QStringLiteral("0123456789+-.eE ");
	for(QChar c : text)
		if(!allowed.contains(c))
			return false;
	return true;
}
} // namespace

QString NumberFieldText(double value)
{
	return QString::fromStdString(DoubleText(value));
}

NUMBER_FIELD::NUMBER_FIELD(QWidget* parent) : QAbstractSpinBox(parent)
{
	setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
	setKeyboardTracking(true);
	connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit ValueChanged(); });
}

std::optional<double> NUMBER_FIELD::Value() const
{
	return Parse(lineEdit()->text());
}

void NUMBER_FIELD::SetValue(std::optional<double> value)
{
	lineEdit()->setText(value ? NumberFieldText(*value) : QString());
}

void NUMBER_FIELD::stepBy(int steps)
{
	// An empty field steps from 0, so the first click shows the step itself.
	SetValue(Value().value_or(0) + steps * step_);
	lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled NUMBER_FIELD::stepEnabled() const
{
	if(isReadOnly() || !isEnabled())
		return StepNone;
	return StepUpEnabled | StepDownEnabled;
}

QValidator::State NUMBER_FIELD::validate(QString& input, int&) const
{
	if(input.trimmed().isEmpty() || Parse(input))
		return QValidator::Acceptable;
	return MayBecomeNumber(input) ? QValidator::Intermediate : QValidator::Invalid;
}

void NUMBER_FIELD::fixup(QString& input) const
{
	// A text left unfinished ("-", "2e") is dropped rather than guessed at.
	if(!Parse(input))
		input.clear();
}
