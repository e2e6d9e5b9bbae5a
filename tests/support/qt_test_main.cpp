// GoogleTest main for tests that need a QApplication; always headless, and with a data
// folder of its own so that no test touches the user's secret-store key.

#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 1);
	TEMP_DIR data;
	setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
	QApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
