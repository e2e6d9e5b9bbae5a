/*
 * Creates the widgets the main window shows and carries the column widths of its two lists to and
 * from the window layout as one text per list. Make has to run first, since both width methods use
 * the lists it creates.
 */
#include "app/main_views.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "app/column_fit.h"
#include "app/log_win.h"
#include "ui/common/win_placement.h"

void MAIN_VIEWS::Make(QMainWindow& window)
{
	tree = new QTreeWidget(&window);
	tree->setObjectName("DeviceTree");
	tree->setHeaderHidden(true);
	window.setCentralWidget(tree);
	// This list and statusList get no parent here, unlike the tree and the label, so they belong
	// to the window only once docking places them in it.
	logList = new LOG_WIN;
	logList->setObjectName("Log");
	statusList = new QTreeWidget;
	statusList->setObjectName("DeviceStatusList");
	statusList->setRootIsDecorated(false);
	statusList->setHeaderLabels(
	    {QObject::tr("Device"), QObject::tr("Control"), QObject::tr("State"), QObject::tr("Value")});
	statusFit = new COLUMN_FIT(statusList);

	statusText = new QLabel(&window);
	statusText->setObjectName("StatusText");
	statusText->setMinimumWidth(window.fontMetrics().horizontalAdvance('x') * 14);
	window.statusBar()->addPermanentWidget(statusText);
}

void MAIN_VIEWS::LoadColumnWidths(const WINDOW_LAYOUT& layout)
{
	SetColumnWidthsOf(statusList, layout[kDeviceStatusColWidths]);
	// An empty entry means no widths were stored, and the columns go on following their contents.
	if(!layout[kDeviceStatusColWidths].empty())
		statusFit->Stop();
	SetColumnWidthsOf(logList, layout[kLogColWidths]);
}

bool MAIN_VIEWS::StoreColumnWidths(WINDOW_LAYOUT& layout) const
{
	bool changed = false;
	auto store = [&](int slot, const auto* list) {
		std::string widths = ColumnWidthsOf(list);
		if(widths != layout[slot]) {
			layout[slot] = std::move(widths);
			changed = true;
		}
	};
	// Both slots are compared, whether or not the first one differed, so one changed list is
	// enough for true.
	store(kDeviceStatusColWidths, statusList);
	store(kLogColWidths, logList);
	return changed;
}
