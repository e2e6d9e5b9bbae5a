#include "tests/support/key_press.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "tests/support/qt_wait.h"

// Exported by Qt GUI for its own test library: hands a key event to a window through the
// platform path, shortcut map included, and returns once it has been delivered.
Q_GUI_EXPORT bool qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

void PressKey(QWidget* widget, Qt::Key key, const QString& text)
{
	QWindow* window = widget->window()->windowHandle();
	qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text);
	qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
	QApplication::processEvents();
}

bool FocusIn(QWidget* widget)
{
	QWidget* window = widget->window();
	window->activateWindow();
	QApplication::setActiveWindow(window);
	widget->setFocus(Qt::OtherFocusReason);
	return QtWaitUntil([&] { return QApplication::activeWindow() == window && widget->hasFocus(); },
	                   std::chrono::seconds(3));
}
