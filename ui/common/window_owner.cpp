#include "ui/common/window_owner.h"

#include <QWidget>

WINDOW_OWNER::WINDOW_OWNER(QObject* parent) : QObject(parent) {}

WINDOW_OWNER::~WINDOW_OWNER()
{
	// The window goes with its owner; its close callback belongs to the owner's user, who
	// may be going away too, so it is cut first.
	if(QWidget* window = window_.data()) {
		disconnect(window, nullptr, this, nullptr);
		delete window;
	}
}

void WINDOW_OWNER::Adopt(QWidget* window, std::function<void()> closed)
{
	Close();
	window_ = window;
	window->setAttribute(Qt::WA_DeleteOnClose);
	connect(window, &QObject::destroyed, this, [closed = std::move(closed)] {
		if(closed)
			closed();
	});
	window->show();
}

bool WINDOW_OWNER::Raise()
{
	QWidget* window = window_.data();
	if(!window)
		return false;
	window->show();
	window->raise();
	window->activateWindow();
	return true;
}

void WINDOW_OWNER::Close()
{
	if(QWidget* window = window_.data()) {
		// A window that refuses to close is deleted anyway: the owner promised it is gone.
		if(!window->close())
			delete window;
	}
}
