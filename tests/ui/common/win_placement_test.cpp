/*
 * Checks where windows are placed, first as plain rectangle arithmetic and then on real windows.
 * The arithmetic covers the first size of the main window, fitting a frame into a screen and
 * centring over another window. The last test installs the rule on a main window, then shows other
 * windows and reads back their geometry.
 */
#include "ui/common/win_placement.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/common/on_main_screen.h"

namespace {

TEST(WinPlacement, AFirstMainWindowTakesTwoThirdsOfTheScreen)
{
	const QSize least(644, 460);
	struct CASE {
		const char* name;
		QSize available, size;
	};
	// Two thirds are rounded down, raised to the least size, then capped at the screen: 1600 by
	// 1000 gives 1066 by 666, while 640 wide gives 426, raised to 644 and cut to 640.
	const CASE cases[] = {
	    {"large screen", {1600, 1000}, {1066, 666}},
	    {"small screen: at least the least size", {1024, 768}, {682, 512}},
	    {"tiny screen: no wider than it", {640, 480}, {640, 460}},
	    {"wide and low", {2560, 600}, {1706, 460}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(FirstWindowSize(c.available, least), c.size);
	}
}

TEST(WinPlacement, AWindowIsFittedInsideTheScreen)
{
	const QRect screen(0, 0, 1024, 768);
	const QRect second(1024, 0, 1600, 1000);
	struct CASE {
		const char* name;
		QRect frame, screen, fitted;
	};
	// A frame that fits is moved and keeps its size: 455 + 560 = 1015 passes the bottom at 768, so
	// the top becomes 768 - 560 = 208. The second screen ends at 1024 + 1600 = 2624, so a 400 wide
	// frame starts at 2224.
	const CASE cases[] = {
	    {"inside stays", {100, 100, 400, 300}, screen, {100, 100, 400, 300}},
	    {"off the bottom", {2, 455, 640, 560}, screen, {2, 208, 640, 560}},
	    {"off the right and top", {900, -30, 300, 200}, screen, {724, 0, 300, 200}},
	    {"off the left", {-50, 10, 300, 200}, screen, {0, 10, 300, 200}},
	    {"larger than the screen", {-10, -10, 1300, 900}, screen, {0, 0, 1024, 768}},
	    {"on another screen", {100, 100, 400, 300}, second, {1024, 100, 400, 300}},
	    {"offset screen, off its far corner", {2500, 900, 400, 300}, second, {2224, 700, 400, 300}},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(FitInside(c.frame, c.screen), c.fitted);
	}
	EXPECT_EQ(CentredOver(QSize(200, 100), QRect(100, 100, 400, 300), screen), QRect(200, 200, 200, 100));
	// Centred, the window would start at 600, 450; the screen leaves room only up to 1024 - 600 =
	// 424 and 768 - 400 = 368.
	EXPECT_EQ(CentredOver(QSize(600, 400), QRect(800, 600, 200, 100), screen), QRect(424, 368, 600, 400))
	    << "centred over a window near the corner, then kept on the screen";
}

// As they are shown: a window placed off the screen comes back onto it, a new window that
// is no dialog opens over the main window.
TEST(WinPlacement, ShownWindowsLieOnTheMainWindowsScreen)
{
	QWidget main;
	InstallKeepOnMainScreen(&main);
	const QRect available = main.screen()->availableGeometry();
	main.setGeometry(available.left() + 50, available.top() + 60, 300, 200);
	main.show();

	QWidget placed(nullptr, Qt::Window);
	placed.setGeometry(available.right() - 100, available.bottom() - 100, 500, 400);
	placed.show();
	EXPECT_TRUE(available.contains(placed.frameGeometry())) << "moved back onto the screen";
	EXPECT_EQ(placed.size(), QSize(500, 400));

	// Given a size but no position, so it is centred over the main window; the tolerance of 2
	// allows for rounding of the centres.
	QWidget fresh(nullptr, Qt::Window);
	fresh.resize(200, 100);
	fresh.show();
	EXPECT_TRUE(available.contains(fresh.frameGeometry()));
	EXPECT_LE((fresh.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2)
	    << "centred over the main window";

	QDialog big(&main);
	big.resize(available.width() + 200, available.height() + 200);
	big.show();
	EXPECT_LE(big.width(), available.width());
	EXPECT_LE(big.height(), available.height());
	// Showing again after an explicit move must fit the dialog too, this time counted with its
	// frame.
	big.hide();
	big.move(available.topLeft() + QPoint(10, 10));
	big.show();
	EXPECT_LE(big.frameGeometry().width(), available.width());
	EXPECT_LE(big.frameGeometry().height(), available.height());
}

} // namespace
