// The maps controller: the layout maps' docked views, kept repainted as devices change and
// once a second while something flashes, the layout list and layout dialog, and the layout
// editor over a view.

#include "app/maps_controller.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "app/dock_layout.h"
#include "app/map_editor.h"
#include "app/services.h"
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

MAPS_CONTROLLER::MAPS_CONTROLLER(APP_DOC& doc, APP_SERVICES& services, QMainWindow* window)
    : doc_(doc), services_(services), window_(window)
{}

MAP* MAPS_CONTROLLER::MapOf(const QDockWidget* view)
{
	// The map sits below the dock together with its tool bar, so it is searched among all
	// descendants; a map without the object name "Map" is not found.
	return view ? view->findChild<MAP*>("Map") : nullptr;
}

QDockWidget* MAPS_CONTROLLER::MapViewOf(const MAP_LAYOUT* layout) const
{
	// Walked backwards, so the view made last wins when several show the layout.
	for(auto it = mapDocks.rbegin(); it != mapDocks.rend(); ++it)
		if(MAP* map = MapOf(*it); map && map->MapLayout == layout)
			return *it;
	return nullptr;
}

void MAPS_CONTROLLER::RemoveMapView(QDockWidget* view)
{
	// A view not listed in mapDocks is left alone. The entry goes before the delete so that
	// RefreshMapsDevCtrl and FlashMaps do not meet a dead view.
	auto it = std::find(mapDocks.begin(), mapDocks.end(), view);
	if(it == mapDocks.end())
		return;
	mapDocks.erase(it);
	if(window_)
		window_->removeDockWidget(view);
	delete view;
}

void MAPS_CONTROLLER::RefreshMapsDevCtrl(DEVICE& device, int index)
{
	// `index` counts controls from 1: 3 means Ctrls[2], and with just two controls it ends the
	// call without a repaint. For 0 the ID stays 0 and is not compared.
	int ctrlId = 0;
	if(index > 0) {
		if(index > static_cast<int>(device.Ctrls.size()))
			return;
		ctrlId = device.Ctrls[index - 1].ID;
	}
	for(QDockWidget* view : mapDocks) {
		MAP* map = MapOf(view);
		if(!map || !map->MapLayout || map->MapLayout->HasActive)
			continue;
		const std::vector<MAP_DEV_IMG>& imgs = map->MapLayout->DevImgs;
		// A change of the device itself (it went offline or came back) shows on the images of
		// its controls as well as on its own.
		const bool shown = std::any_of(imgs.begin(), imgs.end(), [&](const MAP_DEV_IMG& img) {
			return img.DevCtrlId.DeviceId == device.ID && (index == 0 || img.DevCtrlId.CtrlId == ctrlId);
		});
		if(shown)
			map->update();
	}
}

void MAPS_CONTROLLER::FlashMaps()
{
	// update() merely schedules a paint, so several requests for the same map within one turn of
	// the event loop cost a single paint.
	for(QDockWidget* view : mapDocks)
		if(MAP* map = MapOf(view); map && map->MapLayout && map->MapLayout->HasActive)
			map->update();
}

QDockWidget* MAPS_CONTROLLER::NewMapView(MAP_LAYOUT& layout)
{
	if(!window_)
		return nullptr;
	// Object names stay unique whatever the layouts are called, so that a stored
	// arrangement finds each view again.
	int number = 0;
	// Takes the lowest free number: with MapView0 and MapView2 present the new view becomes
	// MapView1. The search sees direct children of the window, so the dock must have window_ as
	// its parent.
	while(window_->findChild<QDockWidget*>(QString("MapView%1").arg(number), Qt::FindDirectChildrenOnly))
		number++;
	MAP* map = new MAP;
	// The map keeps a bare pointer, so the layout must stay at its address for as long as the view
	// exists.
	map->MapLayout = &layout;
	QToolBar* mapBar = nullptr;
	QDockWidget* dock = new QDockWidget(QString::fromStdString(layout.Cfg.Name), window_);
	dock->setObjectName(QString("MapView%1").arg(number));
	dock->setWidget(ViewWithToolBar(map, &mapBar));
	mapBar->setFixedHeight(24);
	MapViewMenu(mapBar, dock);
	dock->setWindowIcon(IMAGECLASS::Icon(IMAGECLASS::Globe14));
	// A move on the map is kept at once rather than only with the next change that saves.
	connect(map, &MAP::LayoutChanged, this, [this] { services_.SaveCfg(); });
	mapDocks.push_back(dock);
	return dock;
}

QDockWidget* MAPS_CONTROLLER::AddMapView(MAP_LAYOUT& layout)
{
	if(!window_)
		return nullptr;
	Qt::DockWidgetArea area = Qt::RightDockWidgetArea;
	bool docked = true;
	// Read before NewMapView, which appends the new view: afterwards back() would return that one.
	QDockWidget* last = mapDocks.empty() ? nullptr : mapDocks.back();
	if(last) {
		docked = !last->isFloating();
		if(window_->dockWidgetArea(last) != Qt::NoDockWidgetArea)
			area = window_->dockWidgetArea(last);
	}
	QDockWidget* view = NewMapView(layout);
	const int W = window_->width(), H = window_->height();
	// A window of 1412 by 900 gives a minimum of 300 by 300. In a very narrow window the formula
	// turns negative, and max holds it at 0.
	view->setMinimumSize(std::max(0, (2 * W - 124) / 9), H / 3);
	window_->addDockWidget(area, view);
	if(docked && last && !last->isFloating())
		window_->tabifyDockWidget(last, view);
	else if(!docked) {
		// The new view follows the last one: when that floats, this one floats too, at 600 by 400.
		view->setFloating(true);
		view->resize(600, 400);
	}
	view->show();
	view->raise();
	return view;
}

void MAPS_CONTROLLER::MapViewMenu(QToolBar* bar, QDockWidget* view)
{
	// Clearing first lets the method run again on the same bar without doubling the button. The
	// action belongs to the bar inside the view, so its handler goes with the view it holds.
	bar->clear();
	QAction* edit = bar->addAction(IMAGECLASS::Icon(IMAGECLASS::GlobeEdit), tr("Edit layout map.."), this,
	                               [this, view] { EditLayoutMap(view); });
	edit->setStatusTip(tr("Edit layout map"));
}

void MAPS_CONTROLLER::PickLayoutImage(WithMapWin& dialog)
{
	FILE_CHOICE choice;
	choice.title = tr("Choose Layout Image File");
	choice.filters = {tr("Image files") + " (*.png *.jpg *.jpeg *.bmp)", tr("All files") + " (*)"};
	choice.defaultSuffix = "png";
	choice.folder = QString::fromStdString(doc_.ImageFolder);
	choice.fileName = dialog.ImageText();
	if(std::optional<QString> path = ChooseFile(&dialog, choice)) {
		dialog.SetImageText(*path);
		// The folder is kept in the document, where the editor's device-image chooser starts from
		// it too.
		doc_.ImageFolder = QFileInfo(*path).absolutePath().toStdString();
	}
}

void MAPS_CONTROLLER::EditLayout(QWidget* layoutsWin, bool isNew)
{
	WithMapsWin* list = qobject_cast<WithMapsWin*>(layoutsWin);
	// The edited layout is the one at the list's cursor row: rows follow the layouts'
	// order, and names and files may repeat.
	MAP_LAYOUT* edited = nullptr;
	// Without a list, or for a new layout, the row stays -1 and no layout is looked up. A found
	// `edited` thus also proves that `list` is set, which the SetCell calls below rely on.
	const int row = list && !isNew ? list->CursorRow() : -1;
	if(row >= 0)
		edited = doc_.mapLayouts.Get(row);
	MAP_LAYOUT_CFG start;
	if(edited)
		start = edited->Cfg;
	WithMapWin dialog(isNew ? tr("New Layout") : tr("Edit Layout"), start, QString(),
	                  layoutsWin ? layoutsWin : static_cast<QWidget*>(window_));
	connect(&dialog, &WithMapWin::PickImageRequested, this, [this, &dialog] { PickLayoutImage(dialog); });
	LoadWinPlacement(services_.Layout()[kMapWin], &dialog);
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
				// Reloaded before the repaint, so the view draws the new file as it is now.
				MAP_PICTURES::Reload(cfg.Layout);
				if(QDockWidget* view = MapViewOf(edited))
					MapOf(view)->update();
				changed = true;
			}
			// Fields are copied one at a time, so a setting added to MAP_LAYOUT_CFG needs its own
			// comparison and copy here.
			if(cfg.Resize != edited->Cfg.Resize || cfg.KeepRatio != edited->Cfg.KeepRatio ||
			   cfg.FlashActiveCtrl != edited->Cfg.FlashActiveCtrl) {
				edited->Cfg.Resize = cfg.Resize;
				edited->Cfg.KeepRatio = cfg.KeepRatio;
				edited->Cfg.FlashActiveCtrl = cfg.FlashActiveCtrl;
				changed = true;
			}
			if(changed)
				services_.SaveCfg();
		}
		else {
			// The layout is added first because AddMapView stores its address; its settings are
			// filled in before that call, as the view's title is taken from them.
			MAP_LAYOUT& added = doc_.mapLayouts.Add();
			added.Cfg = cfg;
			MAP_PICTURES::Reload(cfg.Layout);
			if(list) {
				list->AppendRow({QImage(), {QString::fromStdString(cfg.Name), QString::fromStdString(cfg.Layout)}});
				if(isNew)
					list->EnableButtons(list->CursorRow() >= 0);
			}
			AddMapView(added);
			services_.SaveCfg();
		}
	}
	if(StoreWinPlacement(services_.Layout()[kMapWin], &dialog))
		services_.SaveLayout();
}

void MAPS_CONTROLLER::RemoveLayout(WithMapsWin& listWin)
{
	bool removed = false;
	listWin.Rows().RemoveSelectedRows(
	    [&](int r) {
		    // The texts come from the list while the removal uses the row number, so rows must
		    // keep the layouts' order.
		    const QString text = tr("Are you sure you want to remove this layout \"%1\" with image \"%2\"")
		                             .arg(listWin.Cell(r, 0), listWin.Cell(r, 1));
		    if(Prompt(&listWin, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			    return false;
		    // The view goes before the layout it points to; in the other order its map would be
		    // left with a dangling pointer.
		    MAP_LAYOUT* gone = doc_.mapLayouts.Get(r);
		    if(QDockWidget* view = MapViewOf(gone))
			    RemoveMapView(view);
		    doc_.mapLayouts.Remove(r);
		    return true;
	    },
	    [&](int) {
		    listWin.EnableButtons(listWin.CursorRow() >= 0);
		    removed = true;
	    });
	// One save covers the whole selection, and none is made when `removed` stays false.
	if(removed)
		services_.SaveCfg();
}

void MAPS_CONTROLLER::ManageLayouts()
{
	WithMapsWin dialog("MapsWin", tr("Manage Layouts"),
	                   tr("This is a list of floor plan layouts where location of devices can be depicted."),
	                   {tr("Layout Name"), tr("Layout Image")}, "ManageMaps", window_);
	connect(&dialog, &WithMapsWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	connect(&dialog, &WithMapsWin::EditRequested, this, [this, &dialog] { EditLayout(&dialog, false); });
	connect(&dialog, &WithMapsWin::NewRequested, this, [this, &dialog] { EditLayout(&dialog, true); });
	connect(&dialog, &WithMapsWin::RemoveRequested, this, [this, &dialog] { RemoveLayout(dialog); });
	std::vector<MAPS_ROW> rows;
	for(int i = 0; i < doc_.mapLayouts.GetCount(); i++) {
		const MAP_LAYOUT_CFG& cfg = doc_.mapLayouts.Get(i)->Cfg;
		rows.push_back({QImage(), {QString::fromStdString(cfg.Name), QString::fromStdString(cfg.Layout)}});
	}
	dialog.SetRows(rows);
	dialog.EnableButtons(doc_.mapLayouts.GetCount() > 0);
	WINDOW_LAYOUT& layout = services_.Layout();
	// With no stored widths the list keeps those it was built with; the ones in effect at closing
	// are stored below.
	if(!layout[kMapsColWidths].empty())
		SetColumnWidthsOf(dialog.List(), layout[kMapsColWidths]);
	LoadWinPlacement(manageLayoutsPlacement, &dialog);
	dialog.exec();
	bool changed = StoreWinPlacement(manageLayoutsPlacement, &dialog);
	const std::string widths = ColumnWidthsOf(dialog.List());
	if(widths != layout[kMapsColWidths]) {
		layout[kMapsColWidths] = widths;
		changed = true;
	}
	if(changed)
		services_.SaveLayout();
}

void MAPS_CONTROLLER::EditLayoutMap(QDockWidget* view)
{
	MAP* map = MapOf(view);
	if(!map || !map->MapLayout)
		return;
	// Edit returns once the editor has closed, so Changed covers the whole session and one save is
	// enough. The flag starts false with each new MAP_EDITOR.
	MAP_EDITOR editor(*this, doc_, services_, window_);
	editor.Edit(*map->MapLayout);
	if(editor.Changed)
		services_.SaveCfg();
}
