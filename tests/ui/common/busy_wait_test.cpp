/*
 * Checks BusyWait, which repeats a step callback with a pause between steps until a condition
 * holds or the allowed steps are used up. One test runs a table of outcomes and counts the steps
 * taken; the other shows that the event loop keeps running and the pointer turns busy meanwhile.
 */
#include "ui/common/busy_wait.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(BusyWait, StepsUntilTheAnswerOrTheLastStep)
{
	struct CASE {
		const char* name;
		int answerAfter; // steps before `done` holds; -1 never
		int steps;
		bool held;
		int taken;
	};
	// The condition is tested before the first step and again after the last: an answer after 0
	// steps takes none, and one after 5 of 5 steps still counts as held.
	const CASE cases[] = {
	    {"answered before the wait", 0, 100, true, 0}, {"answered on the third step", 3, 100, true, 3},
	    {"answered on the last step", 5, 5, true, 5},  {"no answer", -1, 5, false, 5},
	    {"no steps allowed", -1, 0, false, 0},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		int taken = 0;
		const auto started = std::chrono::steady_clock::now();
		const bool held = BusyWait([&] { return c.answerAfter >= 0 && taken >= c.answerAfter; }, [&] { taken++; },
		                           c.steps, milliseconds(10));
		EXPECT_EQ(held, c.held);
		EXPECT_EQ(taken, c.taken);
		EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(10) * c.taken) << "the steps are spaced";
		EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy pointer is gone afterwards";
	}
}

// The application goes on while it waits: a timer due in the meantime runs, and the
// pointer shows busy.
TEST(BusyWait, TheEventLoopRunsWhileItWaits)
{
	bool timerRan = false;
	QTimer::singleShot(0, [&] { timerRan = true; });
	// Starts as another shape, so that BusyCursor can only come from a step that saw the override
	// pointer.
	Qt::CursorShape pointer = Qt::ArrowCursor;
	const bool held = BusyWait([&] { return timerRan; },
	                           [&] {
		                           if(const QCursor* c = QGuiApplication::overrideCursor())
			                           pointer = c->shape();
	                           },
	                           50, milliseconds(10));
	EXPECT_TRUE(held) << "the timer ran during the wait";
	EXPECT_EQ(pointer, Qt::BusyCursor);
}

} // namespace
