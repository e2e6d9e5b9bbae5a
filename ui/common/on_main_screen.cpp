/*
 * Fits windows to the main window's screen from one event filter on the application, as they are
 * shown. A window with a set position is pulled inside the screen, an unplaced one that is no
 * dialog is centred over the main window, and the rest are at most shrunk. The first two cases add
 * the frame before the arithmetic and take it off again, because a widget's geometry leaves its
 * frame out.
 */
#include "ui/common/on_main_screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include "ui/common/win_placement.h"

namespace {

// Popups and tool tips are windows to Qt too, but their types differ, so they stay where they were
// put.
bool IsPlacedWindow(const QWidget* widget)
{
	if(!widget->isWindow())
		return false;
	const Qt::WindowType type = widget->windowType();
	return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The window's frame around its contents: as the window system reported it once the window
// was shown, a title bar's height before.
QMargins FrameOf(const QWidget* window)
{
	if(const QWindow* handle = window->windowHandle())
		if(!handle->frameMargins().isNull())
			return handle->frameMargins();
	return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
}

class KEEP_ON_MAIN_SCREEN : public QObject {
public:
	explicit KEEP_ON_MAIN_SCREEN(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {}

protected:
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		// Spontaneous show events come from the window system, as when a minimised window is
		// restored; those leave the window as it is.
		if(event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType())
			if(QWidget* window = static_cast<QWidget*>(watched); IsPlacedWindow(window))
				Fit(window);
		return QObject::eventFilter(watched, event);
	}

private:
	void Fit(QWidget* window) const
	{
		const QScreen* screen = main_ ? main_->screen() : window->screen();
		if(!screen)
			return;
		const QRect available = screen->availableGeometry();
		const QMargins frame = FrameOf(window);
		const QRect now = window->geometry();
		// Qt sets this attribute once a position has been given to the widget.
		if(window->testAttribute(Qt::WA_Moved)) {
			const QRect fitted = FitInside(now.marginsAdded(frame), available).marginsRemoved(frame);
			if(fitted != now)
				window->setGeometry(fitted);
		}
		else if(main_ && window != main_ && !qobject_cast<QDialog*>(window)) {
			const QRect centred =
			    CentredOver(now.marginsAdded(frame).size(), main_->frameGeometry(), available).marginsRemoved(frame);
			window->setGeometry(centred);
		}
		else {
			// The window system places it; only what cannot fit at all is made smaller.
			const QSize fitted = now.size().boundedTo(available.size());
			if(fitted != now.size())
				window->resize(fitted);
		}
	}

	QPointer<QWidget> main_;
};

} // namespace

void InstallKeepOnMainScreen(QWidget* mainWindow)
{
	// The main window owns the filter, and Qt drops a filter object from the application when it
	// is destroyed.
	qApp->installEventFilter(new KEEP_ON_MAIN_SCREEN(mainWindow));
}
