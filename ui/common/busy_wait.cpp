/*
 * Polls from a timer inside a nested event loop: each tick runs `step`, counts it and tests
 * `done`, and the loop quits on success or after the last allowed step.
 */
#include "ui/common/busy_wait.h"

#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

bool BusyWait(const std::function<bool()>& done, const std::function<void()>& step, int steps,
              std::chrono::milliseconds gap)
{
	if(done())
		return true;
	if(steps <= 0)
		return false;
	QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
	QEventLoop loop;
	QTimer timer;
	timer.setTimerType(Qt::PreciseTimer);
	timer.setInterval(gap);
	int taken = 0;
	bool held = false;
	QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
		step();
		taken++;
		held = done();
		if(held || taken >= steps)
			loop.quit();
	});
	// The first step comes one gap after the start: 3 quick steps 100 ms apart give up after about
	// 300 ms.
	timer.start();
	loop.exec(QEventLoop::ExcludeUserInputEvents);
	QGuiApplication::restoreOverrideCursor();
	return held;
}
