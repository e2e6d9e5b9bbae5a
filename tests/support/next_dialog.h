#pragma once

// Answers a modal dialog that the code under test is about to run with exec(): the answer
// runs inside that dialog's event loop, finds its controls by objectName, and accepts or
// rejects it. Call it just before the operation that opens the dialog.

#include <functional>

#include <QComboBox>
#include <QDialog>
#include <QStringList>

#include <gtest/gtest.h>

// Runs `answer` on the next modal widget to come up, from the event loop; the test fails
// when none comes up within a few seconds.
void AnswerNextModal(std::function<void(QWidget*)> answer);

// The same for a dialog of class DIALOG; the test fails when the modal widget is of another
// class.
template <class DIALOG, class FN>
void AnswerNextDialog(FN answer)
{
	AnswerNextModal([answer](QWidget* modal) {
		DIALOG* dialog = qobject_cast<DIALOG*>(modal);
		ASSERT_NE(dialog, nullptr) << "the modal widget is a " << modal->metaObject()->className();
		answer(*dialog);
	});
}

// The child of `dialog` named `name`, of class T; the test fails when there is none.
template <class T>
T* Control(QWidget& dialog, const char* name)
{
	T* control = dialog.findChild<T*>(name);
	EXPECT_NE(control, nullptr) << "no control named " << name;
	return control;
}

// The texts of a drop list's entries, in list order.
inline QStringList Items(const QComboBox* list)
{
	QStringList items;
	for(int i = 0; i < list->count(); i++)
		items << list->itemText(i);
	return items;
}
