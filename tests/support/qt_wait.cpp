#include "tests/support/qt_wait.h"

#include <QCoreApplication>

#include "tests/support/wait_until.h"

bool QtWaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds pause)
{
	return WaitUntil(
	    done, timeout, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }, pause);
}

bool QtWaitSeconds(const std::function<bool()>& done, double seconds)
{
	return QtWaitUntil(done,
	                   std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)),
	                   std::chrono::milliseconds(5));
}
