/*
 * Checks a number input that may be empty: how its text reads as an optional value, which typed
 * text is refused or dropped, and how stepping and setting values change it. Text goes in through
 * the inner line edit found by EditOf and comes out through Value.
 */
#include "ui/common/number_field.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>

namespace {
QLineEdit* EditOf(NUMBER_FIELD& field)
{
	return field.findChild<QLineEdit*>();
}
} // namespace

TEST(NumberField, ReadsOnlyWholeNumbersWhateverTheLocale)
{
	// A decimal comma locale must not change how the text reads.
	QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
	struct ROW {
		const char* text;
		std::optional<double> value;
	};
	// Only a complete, finite number with a decimal point reads as a value; blanks around it are
	// ignored, and 12,5 gives no value even under the German locale.
	const ROW rows[] = {
	    {"", std::nullopt},     {"  ", std::nullopt},  {"-", std::nullopt},   {"1e", std::nullopt},
	    {"12,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"25.5", 25.5},
	    {"-5", -5.0},           {"+3", 3.0},           {" 7 ", 7.0},          {"1e3", 1000.0},
	};
	NUMBER_FIELD field;
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.text);
		EditOf(field)->setText(row.text);
		EXPECT_EQ(field.Value(), row.value);
	}
	// The default locale is shared by the whole process, so it is put back for later tests.
	QLocale::setDefault(QLocale::c());
}

TEST(NumberField, TypingIsFilteredAndUnfinishedTextDropped)
{
	NUMBER_FIELD field;
	QString text = "12a";
	int pos = 3;
	EXPECT_EQ(field.validate(text, pos), QValidator::Invalid);
	text = "-1e";
	EXPECT_EQ(field.validate(text, pos), QValidator::Intermediate);
	field.fixup(text);
	EXPECT_TRUE(text.isEmpty());
	text = "";
	EXPECT_EQ(field.validate(text, pos), QValidator::Acceptable) << "empty is a valid state";
}

TEST(NumberField, StepsFromEmptyAndReportsEveryChange)
{
	NUMBER_FIELD field;
	int changes = 0;
	QObject::connect(&field, &NUMBER_FIELD::ValueChanged, [&] { changes++; });
	EXPECT_EQ(field.Value(), std::nullopt);
	field.stepBy(1);
	EXPECT_EQ(field.Value(), 1.0);
	field.SetStep(0.5);
	// Three steps of 0.5 down from 1 give 1 - 1.5 = -0.5.
	field.stepBy(-3);
	EXPECT_EQ(field.Value(), -0.5);
	EXPECT_EQ(EditOf(field)->text().toStdString(), "-0.5");
	field.SetValue(std::nullopt);
	EXPECT_EQ(field.Value(), std::nullopt);
	// The two steps and the clearing count; SetStep alone changes no value and reports nothing.
	EXPECT_EQ(changes, 3);
	field.SetValue(50);
	EXPECT_EQ(EditOf(field)->text().toStdString(), "50");
}
