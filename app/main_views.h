#pragma once

// MAIN_VIEWS: the views the main window is made of: the device tree in its centre, the
// status list and the log in docked views beside the buttons' ribbon, the tool bars and the
// status bar's text; and the column widths of the two lists, kept in the window layout.

#include <string>

#include "app/core/window_layout.h"

class COLUMN_FIT;
class LOG_WIN;
class QDockWidget;
class QLabel;
class QMainWindow;
class QToolBar;
class QTreeWidget;

class MAIN_VIEWS {
public:
	// Makes the tree (the centre of `window`), the status list, the log list and the status
	// bar's text; the docked views and the tool bars come with the window's docking.
	void Make(QMainWindow& window);

	// Gives both lists the widths stored in `layout`; the status list keeps them from then
	// on instead of following its contents.
	void LoadColumnWidths(const WINDOW_LAYOUT& layout);
	// Stores both lists' widths into `layout`; true when they changed.
	bool StoreColumnWidths(WINDOW_LAYOUT& layout) const;

	QTreeWidget* tree = nullptr;
	QTreeWidget* statusList = nullptr;
	LOG_WIN* logList = nullptr;
	QLabel* statusText = nullptr;
	QDockWidget* ribbonDock = nullptr;
	QDockWidget* statusDock = nullptr;
	QDockWidget* logDock = nullptr;
	QToolBar* toolBar = nullptr;
	QToolBar* logToolBar = nullptr;
	QToolBar* statusToolBar = nullptr;
	COLUMN_FIT* statusFit = nullptr; // the status list's widths while none are stored
};
