/*
 * An application-wide event filter catches the Show event of a dialog and, if the focus is on a
 * button or nowhere, moves it to the first suitable widget in the tab chain.
 */
#include "ui/common/first_field.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace {

bool IsField(QWidget* widget, QWidget* dialog)
{
	// isVisibleTo(dialog) asks whether the widget would show once the dialog does, so the test
	// also works before the dialog is open.
	return widget->window() == dialog && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
	       widget->isVisibleTo(dialog) && !qobject_cast<QPushButton*>(widget) && !qobject_cast<QToolButton*>(widget) &&
	       !qobject_cast<QTabBar*>(widget);
}

class FIRST_FIELD_FOCUS : public QObject {
public:
	using QObject::QObject;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		// Spontaneous show events come from the window system, for instance when a minimised
		// window is restored, and must not move the focus.
		if(event->type() == QEvent::Show && !event->spontaneous()) {
			QDialog* dialog = qobject_cast<QDialog*>(watched);
			if(dialog && !qobject_cast<QMessageBox*>(dialog)) {
				QWidget* focus = dialog->focusWidget();
				if(!focus || qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus))
					if(QWidget* field = FirstFieldOf(dialog))
						field->setFocus(Qt::OtherFocusReason);
			}
		}
		return QObject::eventFilter(watched, event);
	}
};

} // namespace

QWidget* FirstFieldOf(QWidget* dialog)
{
	// The focus chain is a ring, so reaching the dialog again means every widget was tried.
	for(QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
		if(IsField(w, dialog))
			return w;
	return nullptr;
}

void InstallFirstFieldFocus(QObject* owner)
{
	// As a child of `owner` the filter is deleted with it, which also ends the watch.
	qApp->installEventFilter(new FIRST_FIELD_FOCUS(owner));
}
