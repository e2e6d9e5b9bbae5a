/*
 * Checks an owner that holds one window at a time, shows it and reports its closing through a
 * callback. Each window is held in a QPointer, which turns null when the window is destroyed, so
 * the tests can tell a closed window from a deleted one.
 */
#include "ui/common/window_owner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// Lets deferred deletions (a closed window's deleteLater) run.
void Settle()
{
	// No event loop is running here, and processEvents() alone leaves deleteLater() requests
	// waiting.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	QCoreApplication::processEvents();
}

TEST(WindowOwner, ClosingTheWindowDeletesItAndTellsTheUser)
{
	WINDOW_OWNER owner;
	int closed = 0;
	EXPECT_FALSE(owner.IsOpen());
	EXPECT_FALSE(owner.Raise());

	QPointer<QWidget> window = new QWidget;
	owner.Adopt(window, [&closed] { closed++; });
	EXPECT_TRUE(owner.IsOpen());
	EXPECT_EQ(owner.Window(), window.data());
	EXPECT_TRUE(window->isVisible());
	EXPECT_TRUE(owner.Raise());

	window->close(); // as the user closes it
	Settle();
	EXPECT_TRUE(window.isNull());
	EXPECT_FALSE(owner.IsOpen());
	EXPECT_EQ(closed, 1);
}

TEST(WindowOwner, AdoptingASecondWindowClosesTheFirst)
{
	WINDOW_OWNER owner;
	std::vector<int> closed;
	QPointer<QWidget> first = new QWidget;
	QPointer<QWidget> second = new QWidget;
	owner.Adopt(first, [&closed] { closed.push_back(1); });
	owner.Adopt(second, [&closed] { closed.push_back(2); });
	Settle();
	EXPECT_TRUE(first.isNull());
	EXPECT_FALSE(second.isNull());
	EXPECT_EQ(owner.Window(), second.data());
	// Replacing a window runs the callback given with the first one; the second one's runs only on
	// Close below.
	EXPECT_EQ(closed, std::vector<int>{1});

	owner.Close();
	Settle();
	EXPECT_TRUE(second.isNull());
	EXPECT_FALSE(owner.IsOpen());
	EXPECT_EQ(closed, (std::vector<int>{1, 2}));
}

TEST(WindowOwner, TheWindowGoesWithItsOwnerWithoutACallback)
{
	QPointer<QWidget> window = new QWidget;
	int closed = 0;
	{
		WINDOW_OWNER owner;
		owner.Adopt(window, [&closed] { closed++; });
	}
	// Checked without Settle: the window must be gone as soon as the owner's scope ends, not at a
	// later event.
	EXPECT_TRUE(window.isNull());
	EXPECT_EQ(closed, 0) << "the user of a destroyed owner is not called back";
}

} // namespace
