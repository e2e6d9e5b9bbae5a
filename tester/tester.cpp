#include "tester/tester.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QStatusBar>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "tester/key_codes.h"
#include "tester/text_style.h"
#include "ui/common/drawn_text.h"

// Exported by Qt GUI for its own test library: hand input to a window through the
// platform path (shortcut map, popups and modal blocking included), delivered at once.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

TESTER* theTester = nullptr;

static constexpr const char* kWorkingCopy = "TestScript.txt";

TESTER::TESTER() : runner_(*this)
{
	for(int t = 0; t < kTimerCount; t++) {
		timers_[t] = new QTimer(this);
		timers_[t]->setTimerType(Qt::PreciseTimer);
		connect(timers_[t], &QTimer::timeout, this, [this, t] {
			if(timers_[t]->isSingleShot())
				timers_[t]->stop();
			runner_.Expired(static_cast<TESTER_TIMER>(t));
		});
	}
}

TESTER::~TESTER()
{
	// No hook may reach a runner that is going away.
	SetDrawnTextHook(nullptr);
	if(watching_)
		qApp->removeEventFilter(this);
	watching_ = false;
	if(theTester == this)
		theTester = nullptr;
	runner_.Close();
}

void TESTER::ReportText(const QString& text)
{
	if(theTester && theTester->watching_ && QThread::currentThread() == qApp->thread())
		theTester->runner_.OnText(text.toStdString());
}

void TESTER::Open(const std::string& scriptPath, const std::string& logPath)
{
	if(!runner_.Open(scriptPath, logPath, kWorkingCopy)) {
		// The log may be the script itself and then stays unwritten: say it here too.
		std::fputs(runner_.StartError().c_str(), stderr);
		if(onAbort)
			return onAbort(-1);
		std::exit(-1);
	}
	QApplication::setStyle(new TEXT_STYLE(nullptr, &TESTER::ReportText));
	SetDrawnTextHook(&TESTER::ReportText);
	qApp->installEventFilter(this);
	watching_ = true;
}

void TESTER::Start(QWidget* mainWindow)
{
	mainWindow_ = mainWindow;
	runner_.Start();
}

void TESTER::Arm(TESTER_TIMER timer, int ms, bool repeat)
{
	timers_[timer]->setSingleShot(!repeat);
	timers_[timer]->start(std::max(ms, 0));
}

void TESTER::Cancel(TESTER_TIMER timer)
{
	timers_[timer]->stop();
}

int64_t TESTER::ClockMs()
{
	static QElapsedTimer clock;
	if(!clock.isValid())
		clock.start();
	return clock.elapsed();
}

void TESTER::Exit(int code)
{
	if(onExit)
		onExit(code);
	else
		QCoreApplication::exit(code);
}

void TESTER::Abort(int code)
{
	if(onAbort)
		onAbort(code);
	else
		_exit(code);
}

void TESTER::FocusMainWindow()
{
	if(!mainWindow_)
		return;
	mainWindow_->activateWindow();
	QApplication::setActiveWindow(mainWindow_);
	mainWindow_->setFocus(Qt::OtherFocusReason);
}

int64_t TESTER::StartProcess(const std::string& commandLine)
{
	// Program and arguments are passed as they are, never through a shell.
	QStringList parts = QProcess::splitCommand(QString::fromStdString(commandLine));
	if(parts.isEmpty())
		return 0;
	QString program = parts.takeFirst();
	qint64 pid = 0;
	if(!QProcess::startDetached(program, parts, QString(), &pid))
		return 0;
	return pid;
}

bool TESTER::Injected() const
{
	return injectLevel_ >= 0 && QThread::currentThread()->loopLevel() == injectLevel_;
}

void TESTER::InjectKey(uint32_t code)
{
	QT_KEY key = QtKeyOf(code);
	if(key.key == 0)
		return;
	QWindow* window = QGuiApplication::focusWindow();
	if(QWidget* popup = QApplication::activePopupWidget())
		window = popup->windowHandle();
	else if(QWidget* modal = QApplication::activeModalWidget(); modal && window != modal->windowHandle()) {
		// The keyboard belongs to the top modal dialog, as the window manager hands it back
		// when a dialog above it closes; a window it blocks would drop the key.
		bool reached = false; // a window the dialog opened itself takes keys too
		for(QWidget* top : QApplication::topLevelWidgets())
			if(window && top->windowHandle() == window)
				for(QWidget* w = top; w && !reached; w = w->parentWidget())
					reached = w == modal;
		if(!reached) {
			modal->activateWindow();
			window = modal->windowHandle();
		}
	}
	else if(!QApplication::activeWindow() && mainWindow_ && mainWindow_->isVisible()) {
		// With the last dialog closed no window has the keyboard on a platform without a
		// window manager: the main window gets it back, as a user's would, so that its
		// access keys and shortcuts work again.
		mainWindow_->activateWindow();
		QApplication::setActiveWindow(mainWindow_);
		window = mainWindow_->windowHandle();
	}
	if(!window && mainWindow_)
		window = mainWindow_->windowHandle();
	if(!window)
		return;
	injectLevel_ = QThread::currentThread()->loopLevel();
	qt_handleKeyEvent(window, key.release ? QEvent::KeyRelease : QEvent::KeyPress, key.key, key.modifiers, key.text);
	injectLevel_ = -1;
}

void TESTER::InjectClick(int x, int y)
{
	if(!mainWindow_)
		return;
	const QPoint global = mainWindow_->mapToGlobal(QPoint(x, y));
	QWindow* window = nullptr;
	if(QWidget* popup = QApplication::activePopupWidget())
		window = popup->windowHandle();
	if(!window)
		window = QGuiApplication::topLevelAt(global);
	if(!window)
		window = mainWindow_->windowHandle();
	if(!window)
		return;
	const QPointF local = window->mapFromGlobal(QPointF(global));
	injectLevel_ = QThread::currentThread()->loopLevel();
	timestamp_ += 500; // never a double click
	qt_handleMouseEvent(window, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
	                    Qt::NoModifier, static_cast<int>(timestamp_));
	if(window) // the press may have closed a popup; the release goes where a user's would
		qt_handleMouseEvent(window, local, QPointF(global), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
		                    Qt::NoModifier, static_cast<int>(timestamp_ + 1));
	injectLevel_ = -1;
}

bool TESTER::eventFilter(QObject* watched, QEvent* event)
{
	switch(event->type()) {
	case QEvent::Paint: Observe(watched); break;
	case QEvent::Show:
	case QEvent::WindowTitleChange: ObserveTitle(watched); break;
	case QEvent::KeyPress:
	case QEvent::KeyRelease:
	case QEvent::MouseButtonRelease:
		// A window gets each input event first and once; the widgets after it.
		if(watched->isWindowType() && !Injected())
			Record(watched, event);
		break;
	default: break;
	}
	return false;
}

void TESTER::ObserveTitle(QObject* watched)
{
	// The window manager draws the titles: a window's title counts as seen while it is open.
	auto* window = qobject_cast<QWidget*>(watched);
	if(window && window->isWindow() && window->isVisible() && !window->windowTitle().isEmpty())
		ReportText(window->windowTitle());
}

void TESTER::Observe(QObject* watched)
{
	ObserveTitle(watched);
	// Texts that are painted without the style: shown as the user sees them.
	if(auto* edit = qobject_cast<QLineEdit*>(watched)) {
		if(!edit->displayText().isEmpty())
			ReportText(edit->displayText());
	}
	else if(auto* label = qobject_cast<QLabel*>(watched)) {
		const bool rich = label->textFormat() == Qt::RichText ||
		                  (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
		if(rich && !label->text().isEmpty()) {
			QTextDocument doc;
			doc.setHtml(label->text());
			ReportText(doc.toPlainText());
		}
	}
	else if(auto* bar = qobject_cast<QStatusBar*>(watched)) {
		if(!bar->currentMessage().isEmpty())
			ReportText(bar->currentMessage());
	}
}

void TESTER::Record(QObject* watched, QEvent* event)
{
	if(event->type() == QEvent::MouseButtonRelease) {
		auto* mouse = static_cast<QMouseEvent*>(event);
		if(mouse->button() != Qt::LeftButton || !mainWindow_)
			return;
		const QPoint at = mainWindow_->mapFromGlobal(mouse->globalPosition().toPoint());
		runner_.RecordMouse(kMouseMove, at.x(), at.y());
		runner_.RecordMouse(kMouseLeftUp, at.x(), at.y());
		return;
	}
	auto* key = static_cast<QKeyEvent*>(event);
	if(uint32_t code = KeyCodeOf(key->key(), key->modifiers(), key->text(), event->type() == QEvent::KeyRelease))
		runner_.RecordKey(code, 1);
}
