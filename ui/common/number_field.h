#pragma once

// NUMBER_FIELD: a decimal number with spin buttons that may also be empty. Dialogs that ask
// for a number the user has not given yet (the level of a command) start it empty and keep
// their OK button disabled while Value() has none. The text is read without a locale: a
// point is the decimal separator, as in every number the devices exchange.

#include <QAbstractSpinBox>
#include <optional>

class NUMBER_FIELD : public QAbstractSpinBox {
	Q_OBJECT
public:
	explicit NUMBER_FIELD(QWidget* parent = nullptr);

	// The number shown; none while the field is empty or holds no whole number text yet
	// ("-", "1e").
	[[nodiscard]] std::optional<double> Value() const;
	void SetValue(std::optional<double> value);
	void SetStep(double step) { step_ = step; }

	void stepBy(int steps) override;
	QValidator::State validate(QString& input, int& pos) const override;
	void fixup(QString& input) const override;

signals:
	// The text changed, by typing or by the spin buttons.
	void ValueChanged();

protected:
	StepEnabled stepEnabled() const override;

private:
	double step_ = 1.0;
};

// The text of a number as the field shows it and as commands carry it: the shortest form
// that reads back to the same value ("50", "12.5").
QString NumberFieldText(double value);
