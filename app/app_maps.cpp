// The layout maps in the main window: their docked views, kept repainted as devices change
// and once a second while something flashes, and the layout list and layout dialog.

#include "app/app.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>

#include "app/map_editor.h"
#include "devices/device.h"
#include "maps/map_layouts.h"
#include "ui/common/file_chooser.h"
#include "ui/common/image_list.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/maps/map.h"
#include "ui/maps/map_pictures.h"
#include "ui/maps/with_map_win.h"
#include "ui/maps/with_maps_win.h"

// The map is found by its object name "Map", so a map widget named otherwise is invisible to the
// functions here. A null view, or one without such a child, gives null, which the loops over
// mapDocks check for.
MAP* APP::MapOf(const QDockWidget* view)
{
	return view ? view->findChild<MAP*>("Map") : nullptr;
}

// The search runs from the back of mapDocks, so of several views of one layout the one latest in
// the list is returned. Null means that the layout has no view.
QDockWidget* APP::MapViewOf(const MAP_LAYOUT* layout) const
{
	for(auto it = mapDocks.rbegin(); it != mapDocks.rend(); ++it)
		if(MAP* map = MapOf(*it); map && map->MapLayout == layout)
			return *it;
	return nullptr;
}

// Deletes a view that mapDocks holds and ignores other pointers. The entry leaves the list before
// the widget is deleted, so the loops over mapDocks do not meet a dangling pointer. The caller's
// pointer is invalid afterwards.
void APP::RemoveMapView(QDockWidget* view)
{
	auto it = std::find(mapDocks.begin(), mapDocks.end(), view);
	if(it == mapDocks.end())
		return;
	mapDocks.erase(it);
	removeDockWidget(view);
	delete view;
}

// Index 0 stands for the device itself and n for its control n - 1: index 3 takes the ID of
// Ctrls[2]. An index past the last control changes nothing.
void APP::RefreshMapsDevCtrl(DEVICE& device, int index)
{
	int ctrlId = 0;
	if(index > 0) {
		if(index > static_cast<int>(device.Ctrls.size()))
			return;
		ctrlId = device.Ctrls[index - 1].ID;
	}
	for(QDockWidget* view : mapDocks) {
		MAP* map = MapOf(view);
		// Layouts with HasActive set are left out here because FlashMaps repaints them anyway.
		if(!map || !map->MapLayout || map->MapLayout->HasActive)
			continue;
		const std::vector<MAP_DEV_IMG>& imgs = map->MapLayout->DevImgs;
		// A change of the device itself (it went offline or came back) shows on the images of
		// its controls as well as on its own.
		const bool shown = std::any_of(imgs.begin(), imgs.end(), [&](const MAP_DEV_IMG& img) {
			// With index 0 the device ID alone decides, so ctrlId, still 0 then, is not compared.
			return img.DevCtrlId.DeviceId == device.ID && (index == 0 || img.DevCtrlId.CtrlId == ctrlId);
		});
		if(shown)
			map->update();
	}
}

// The counterpart of RefreshMapsDevCtrl: it repaints just the views whose layout has HasActive
// set, whether or not a device reported anything.
void APP::FlashMaps()
{
	for(QDockWidget* view : mapDocks)
		if(MAP* map = MapOf(view); map && map->MapLayout && map->MapLayout->HasActive)
			map->update();
}

// A new view follows the last one in mapDocks: it takes over its dock area and floats if that one
// floats. With no earlier view, it docks on the right.
QDockWidget* APP::AddMapView(MAP_LAYOUT& layout)
{
	Qt::DockWidgetArea area = Qt::RightDockWidgetArea;
	bool docked = true;
	QDockWidget* last = mapDocks.empty() ? nullptr : mapDocks.back();
	if(last) {
		docked = !last->isFloating();
		if(dockWidgetArea(last) != Qt::NoDockWidgetArea)
			area = dockWidgetArea(last);
	}
	QDockWidget* view = NewMapView(layout);
	const int W = width(), H = height();
	// The minimum size follows the main window: at 1024 by 768 it is (2048 - 124) / 9 = 213 wide
	// and 256 high. Below a width of 62 the formula turns negative, hence the lower limit of 0.
	view->setMinimumSize(std::max(0, (2 * W - 124) / 9), H / 3);
	addDockWidget(area, view);
	// Tabs need both views docked, so the new view is added to its area first and then stacked on
	// the last one. A floating predecessor leads to a separate window of 600 by 400 instead.
	if(docked && last && !last->isFloating())
		tabifyDockWidget(last, view);
	else if(!docked) {
		view->setFloating(true);
		view->resize(600, 400);
	}
	view->show();
	view->raise();
	return view;
}

// The chooser opens in the folder of the last picked image, with the dialog's current text as file
// name. Cancelling leaves both the text and the remembered folder as they were.
void APP::PickLayoutImage(WithMapWin& dialog)
{
	FILE_CHOICE choice;
	choice.title = tr("Choose Layout Image File");
	choice.filters = {tr("Image files") + " (*.png *.jpg *.jpeg *.bmp)", tr("All files") + " (*)"};
	choice.defaultSuffix = "png";
	choice.folder = QString::fromStdString(doc.ImageFolder);
	choice.fileName = dialog.ImageText();
	if(std::optional<QString> path = ChooseFile(&dialog, choice)) {
		dialog.SetImageText(*path);
		doc.ImageFolder = QFileInfo(*path).absolutePath().toStdString();
	}
}

// Serves both the New and the Edit button. Without an edited layout, accepting the dialog adds
// one; otherwise the accepted values are compared with the stored ones field by field, and the
// configuration is saved just when something differs.
void APP::EditLayout(QWidget* layoutsWin, bool isNew)
{
	WithMapsWin* list = qobject_cast<WithMapsWin*>(layoutsWin);
	// The edited layout is the one at the list's cursor row: rows follow the layouts'
	// order, and names and files may repeat.
	MAP_LAYOUT* edited = nullptr;
	// Row -1 stands for no edited layout. It results for a new layout and when layoutsWin is null
	// or not a WithMapsWin, so a non-null edited layout also guarantees a non-null list for the
	// SetCell calls below.
	const int row = list && !isNew ? list->CursorRow() : -1;
	if(row >= 0)
		edited = MapLayouts.Get(row);
	MAP_LAYOUT_CFG start;
	if(edited)
		start = edited->Cfg;
	WithMapWin dialog(isNew ? tr("New Layout") : tr("Edit Layout"), start, QString(),
	                  layoutsWin ? layoutsWin : static_cast<QWidget*>(this));
	connect(&dialog, &WithMapWin::PickImageRequested, this, [this, &dialog] { PickLayoutImage(dialog); });
	LoadWinPlacement(layout[kMapWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		const MAP_LAYOUT_CFG cfg = dialog.Cfg();
		if(edited) {
			bool changed = false;
			if(cfg.Name != edited->Cfg.Name) {
				edited->Cfg.Name = cfg.Name;
				list->SetCell(row, 0, QString::fromStdString(cfg.Name));
				changed = true;
			}
			if(cfg.Layout != edited->Cfg.Layout) {
				edited->Cfg.Layout = cfg.Layout;
				list->SetCell(row, 1, QString::fromStdString(cfg.Layout));
				// The picture is reloaded before the view is asked to repaint. A layout without an
				// open view needs the reload alone.
				MAP_PICTURES::Reload(cfg.Layout);
				if(QDockWidget* view = MapViewOf(edited))
					MapOf(view)->update();
				changed = true;
			}
			if(cfg.Resize != edited->Cfg.Resize || cfg.KeepRatio != edited->Cfg.KeepRatio ||
			   cfg.FlashActiveCtrl != edited->Cfg.FlashActiveCtrl) {
				edited->Cfg.Resize = cfg.Resize;
				edited->Cfg.KeepRatio = cfg.KeepRatio;
				edited->Cfg.FlashActiveCtrl = cfg.FlashActiveCtrl;
				changed = true;
			}
			if(changed)
				SaveCfg();
		}
		else {
			// The added layout is filled in before AddMapView builds a view on it, and the save
			// comes last so that it includes the new entry.
			MAP_LAYOUT& added = MapLayouts.Add();
			added.Cfg = cfg;
			MAP_PICTURES::Reload(cfg.Layout);
			if(list) {
				list->AppendRow({QImage(), {QString::fromStdString(cfg.Name), QString::fromStdString(cfg.Layout)}});
				// The first row added to an empty list may give it a cursor row, so the buttons
				// that depend on one are worked out again.
				if(isNew)
					list->EnableButtons(list->CursorRow() >= 0);
			}
			AddMapView(added);
			SaveCfg();
		}
	}
	// The window placement is kept after a cancelled dialog too, and goes into the layout store
	// rather than the configuration.
	if(StoreWinPlacement(layout[kMapWin], &dialog))
		SaveLayout();
}

// The first callback asks about one row and removes its layout; returning false keeps both. Row r
// must be layout r throughout, which is why the list and MapLayouts have to shrink together. The
// configuration is saved once at the end, however many rows went.
void APP::RemoveLayout(WithMapsWin& listWin)
{
	bool removed = false;
	listWin.Rows().RemoveSelectedRows(
	    [&](int r) {
		    const QString text = tr("Are you sure you want to remove this layout \"%1\" with image \"%2\"")
		                             .arg(listWin.Cell(r, 0), listWin.Cell(r, 1));
		    if(Prompt(&listWin, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			    return false;
		    MAP_LAYOUT* gone = MapLayouts.Get(r);
		    // The view goes before the layout, since its MAP holds a pointer to that layout and
		    // would otherwise outlive it.
		    if(QDockWidget* view = MapViewOf(gone))
			    RemoveMapView(view);
		    MapLayouts.Remove(r);
		    return true;
	    },
	    [&](int) {
		    listWin.EnableButtons(listWin.CursorRow() >= 0);
		    removed = true;
	    });
	if(removed)
		SaveCfg();
}

// Each button acts on MapLayouts while the dialog is open, so the result of exec does not matter
// and closing undoes nothing. The handlers capture the local dialog by reference, which holds
// because the connections end when the dialog is destroyed.
void APP::ManageLayouts()
{
	WithMapsWin dialog("MapsWin", tr("Manage Layouts"),
	                   tr("This is a list of floor plan layouts where location of devices can be depicted."),
	                   {tr("Layout Name"), tr("Layout Image")}, "ManageMaps", this);
	connect(&dialog, &WithMapsWin::HelpRequested, this,
	        [this](const QString& topic) { ShowManual(topic.toStdString()); });
	connect(&dialog, &WithMapsWin::EditRequested, this, [this, &dialog] { EditLayout(&dialog, false); });
	connect(&dialog, &WithMapsWin::NewRequested, this, [this, &dialog] { EditLayout(&dialog, true); });
	connect(&dialog, &WithMapsWin::RemoveRequested, this, [this, &dialog] { RemoveLayout(dialog); });
	std::vector<MAPS_ROW> rows;
	// Rows are filled in the order of MapLayouts, because EditLayout and RemoveLayout use the row
	// number as the layout's index.
	for(int i = 0; i < MapLayouts.GetCount(); i++) {
		const MAP_LAYOUT_CFG& cfg = MapLayouts.Get(i)->Cfg;
		rows.push_back({QImage(), {QString::fromStdString(cfg.Name), QString::fromStdString(cfg.Layout)}});
	}
	dialog.SetRows(rows);
	dialog.EnableButtons(MapLayouts.GetCount() > 0);
	if(!layout[kMapsColWidths].empty())
		SetColumnWidthsOf(dialog.List(), layout[kMapsColWidths]);
	LoadWinPlacement(manageLayoutsPlacement, &dialog);
	dialog.exec();
	// Placement and column widths share one flag, so a change of either or both costs a single
	// save.
	bool changed = StoreWinPlacement(manageLayoutsPlacement, &dialog);
	const std::string widths = ColumnWidthsOf(dialog.List());
	if(widths != layout[kMapsColWidths]) {
		layout[kMapsColWidths] = widths;
		changed = true;
	}
	if(changed)
		SaveLayout();
}

// The editor works directly on the layout shown in the view, and the configuration is saved if it
// reports a change. A view without a map or a layout is ignored.
void APP::EditLayoutMap(QDockWidget* view)
{
	MAP* map = MapOf(view);
	if(!map || !map->MapLayout)
		return;
	MAP_EDITOR editor(*this);
	editor.Edit(*map->MapLayout);
	if(editor.Changed)
		SaveCfg();
}
