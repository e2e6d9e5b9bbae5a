/*
 * Turns SIGTERM, SIGINT and the session manager's request into a call of APP::Exit; the signals
 * come through a descriptor watched by the event loop, so Exit runs as ordinary code and not
 * inside a signal handler.
 */
#include "app/app_signals.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>

#include "app/app.h"
#include "app/core/signal_pipe.h"

void ExitOnSignals(APP& app)
{
	const int fd = CatchSignals({SIGTERM, SIGINT});
	if(fd >= 0) {
		QSocketNotifier* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
		QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
			bool exit = false;
			// A zero from TakeSignal ends the loop, so several waiting signals are taken together
			// and lead to one Exit.
			while(int signal = TakeSignal())
				exit = exit || signal == SIGTERM || signal == SIGINT;
			if(exit)
				app.Exit();
		});
	}
	// The session manager asks before it ends the session: save, then leave.
	QObject::connect(
	    qGuiApp, &QGuiApplication::commitDataRequest, &app, [&app](QSessionManager&) { app.Exit(); },
	    Qt::DirectConnection);
}
