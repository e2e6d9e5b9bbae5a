#pragma once

// CLOCK_FIELD: hours, minutes or seconds of a time with spin buttons; it may be left empty
// (an empty field counts as 0 where the rule editor reads it).

#include <QAbstractSpinBox>
#include <optional>

class CLOCK_FIELD : public QAbstractSpinBox {
	Q_OBJECT
public:
	CLOCK_FIELD(int maximum, QWidget* parent = nullptr);

	// The whole number shown; none while the field is empty.
	[[nodiscard]] std::optional<int> Value() const;
	void SetValue(std::optional<int> value);

	void stepBy(int steps) override;
	QValidator::State validate(QString& input, int& pos) const override;
	QSize sizeHint() const override;

protected:
	StepEnabled stepEnabled() const override;

private:
	int maximum_;
};
