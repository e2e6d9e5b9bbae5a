#pragma once

// The main window's dock arrangement kept in the "DockingWin" slot of WINDOW_LAYOUT, beside
// the arrangements saved by name (DOCK_SLOT).

#include <string>

class QMainWindow;

// Restores the dock arrangement from `slot`; nothing when the slot holds none.
void LoadDockLayout(const std::string& slot, QMainWindow* window);
// Stores the current arrangement into `slot`, keeping the named ones; true when it changed.
bool StoreDockLayout(std::string& slot, const QMainWindow* window);
