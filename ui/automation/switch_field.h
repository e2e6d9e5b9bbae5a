#pragma once

// SWITCH_FIELD: a row of mutually exclusive options ("and", "or", "do"), each standing for
// a value; the row's objectName is the field's, each option's is its label.

#include <QWidget>
#include <utility>
#include <vector>

class QButtonGroup;

class SWITCH_FIELD : public QWidget {
	Q_OBJECT
public:
	SWITCH_FIELD(const std::vector<std::pair<QString, int>>& options, QWidget* parent = nullptr);

	// The value of the checked option, -1 when none is.
	[[nodiscard]] int Value() const;
	void SetValue(int value);

signals:
	void ValueChanged(int value);

private:
	QButtonGroup* group_;
};
