#pragma once

// MAPS_CONTROLLER: the layouts and their docked map views: the layout list and the layout
// dialog, the views made, docked and removed with their layouts and kept repainted as
// devices change and while something flashes, and the layout editor (MAP_EDITOR) over a
// view. It works on the configuration document and reaches the rest of the application
// through the services only; the views dock into the main window it is given. Implemented
// in maps_controller.cpp.

#include <QObject>
#include <string>
#include <vector>

class APP_DOC;
class APP_SERVICES;
class DEVICE;
class MAP;
class QDockWidget;
class QMainWindow;
class QToolBar;
class QWidget;
class WithMapsWin;
class WithMapWin;
struct MAP_LAYOUT;

class MAPS_CONTROLLER : public QObject {
	Q_OBJECT
public:
	// `window` the parent of the dialogs and the window the map views dock into (null in
	// tests: dialogs of their own, and no views).
	MAPS_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QMainWindow* window);

	std::vector<QDockWidget*> mapDocks; // the map views, in the order they were made
	std::string manageLayoutsPlacement; // "Manage Layouts" window, kept for the run only

	void ManageLayouts();
	// The layout dialog: a new layout, or the one at the cursor row of the "Manage Layouts"
	// list `layoutsWin` (null: from the menu).
	void EditLayout(QWidget* layoutsWin, bool isNew);
	// Removes the layouts of the selected rows of "Manage Layouts", each once confirmed.
	void RemoveLayout(WithMapsWin& listWin);
	void PickLayoutImage(WithMapWin& dialog);

	// The docked view of a layout: made with the others at start-up (NewMapView, docked by
	// the caller), or for a layout created while running (AddMapView, docked beside the last
	// map view). Without a window neither makes a view.
	QDockWidget* NewMapView(MAP_LAYOUT& layout);
	QDockWidget* AddMapView(MAP_LAYOUT& layout);
	// The map of a docked map view; the docked view that shows `layout` (null when none).
	static MAP* MapOf(const QDockWidget* view);
	QDockWidget* MapViewOf(const MAP_LAYOUT* layout) const;
	void RemoveMapView(QDockWidget* view);
	// The tool bar of a map view.
	void MapViewMenu(QToolBar* bar, QDockWidget* view);
	// The layout editor over the layout of a map view.
	void EditLayoutMap(QDockWidget* view);

	// Repaints the views that show the device (`index` 0) or its control `index` - 1;
	// views that flash are repainted each second anyway.
	void RefreshMapsDevCtrl(DEVICE& device, int index);
	// The per-second repaint of the views whose layout has an active control.
	void FlashMaps();

private:
	APP_DOC& doc_;
	APP_SERVICES& services_;
	QMainWindow* window_;
};
