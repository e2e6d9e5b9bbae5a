// GoogleTest main for tests that need a Qt application (run with QT_QPA_PLATFORM=offscreen).

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
	::testing::InitGoogleTest(&argc, argv);
	qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
	QApplication app(argc, argv);
	return RUN_ALL_TESTS();
}
