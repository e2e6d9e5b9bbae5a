#pragma once

// The main window's dock arrangement kept in the "DockingWin" slot of WINDOW_LAYOUT, beside
// the arrangements saved by name (DOCK_SLOT), and the body of a docked view.

#include <string>

class QDockWidget;
class QMainWindow;
class QSize;
class QToolBar;
class QWidget;

// Restores the dock arrangement from `slot`; nothing when the slot holds none.
void LoadDockLayout(const std::string& slot, QMainWindow* window);
// Stores the current arrangement into `slot`, keeping the named ones; true when it changed.
bool StoreDockLayout(std::string& slot, const QMainWindow* window);

// Keeps the docked views' share of the window when it changes size from `from` to `to`:
// the views at the sides widen, those above and below the centre grow taller, in
// proportion. `fixed` (a view of fixed content, or none) keeps its size.
void ScaleDocks(QMainWindow* window, const QSize& from, const QSize& to, const QDockWidget* fixed);

// The body of a docked view: a tool bar above `body`, given in `toolBar` when asked for.
QWidget* ViewWithToolBar(QWidget* body, QToolBar** toolBar);
