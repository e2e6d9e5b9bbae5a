#pragma once

// The main window's dock arrangement kept in the "DockingWin" slot of WINDOW_LAYOUT, beside
// the arrangements saved by name (DOCK_SLOT), the View menu that shows the docked views and
// keeps those arrangements, and the body of a docked view.

#include <QString>
#include <string>
#include <vector>

class APP_SERVICES;
class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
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

// A docked view of `window` named `objectName` (its arrangement's key), showing `body`.
QDockWidget* MakeDock(QMainWindow* window, const QString& objectName, const QString& title, QWidget* body);

// DOCK_ARRANGEMENTS: the arrangements of the docked views saved by name, kept in the layout
// file beside the current one, and the View menu.
class DOCK_ARRANGEMENTS {
public:
	// `window` the window whose views are arranged; the layout and its file through `services`.
	DOCK_ARRANGEMENTS(QMainWindow& window, APP_SERVICES& services);

	// The View menu's entries: each docked view, `save`, and the saved arrangements to
	// apply or to delete (after asking).
	void ViewMenu(QMenu* menu, QAction* save);

	std::vector<std::string> Names() const;
	// Saves the current arrangement under `name`, replacing one of that name.
	void Save(const std::string& name);
	// False when there is no arrangement `name` or the window could not take it.
	bool Apply(const std::string& name);
	// False when there is no arrangement `name`.
	bool Delete(const std::string& name);

private:
	QMainWindow& window_;
	APP_SERVICES& services_;
};
