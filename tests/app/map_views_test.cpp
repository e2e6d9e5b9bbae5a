// The layout maps in the main window: one docked view per layout, made and removed while
// running, repainted when a device they show changes; the layout list and dialog; the
// layout editor with its device-image dialog and list of placed images.

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "tests/app/device_windows_fixture.h"
#include "tests/support/next_dialog.h"
#include "tests/support/qt_wait.h"
#include "tests/ui/maps/map_fixture.h"
#include "ui/common/number_field.h"
#include "ui/maps/map.h"
#include "ui/maps/with_map_device_win.h"
#include "ui/maps/with_map_editor.h"
#include "ui/maps/with_map_win.h"
#include "ui/maps/with_maps_win.h"

namespace {

struct MAP_VIEWS : DEVICE_WINDOWS {
	// Adds a layout and its view as the layout dialog does.
	MAP_LAYOUT& AddLayout(const std::string& name, const std::string& file = {})
	{
		MAP_LAYOUT& layout = MapLayouts.Add();
		layout.Cfg.Name = name;
		layout.Cfg.Layout = file;
		app->maps->AddMapView(layout);
		return layout;
	}
	void TearDown() override
	{
		DEVICE_WINDOWS::TearDown();
		MapLayouts.Clear();
	}
};

// Counts the paints of a widget.
struct PAINTS : QObject {
	int count = 0;
	bool eventFilter(QObject*, QEvent* event) override
	{
		if(event->type() == QEvent::Paint)
			count++;
		return false;
	}
};

void PressMapButton(QWidget& dialog, const char* button)
{
	if(QPushButton* b = Control<QPushButton>(dialog, button))
		b->click();
}

void SelectRows(WithMapsWin& w, std::initializer_list<int> rows)
{
	w.List()->clearSelection();
	for(int r : rows)
		w.List()->topLevelItem(r)->setSelected(true);
}

TEST_F(MAP_VIEWS, NewLayoutFromTheMenuGetsItsOwnDockedView)
{
	const int saves = app->store.cfgSaves;
	AnswerNextDialog<WithMapWin>([](WithMapWin& w) {
		EXPECT_EQ(w.windowTitle(), "New Layout");
		EXPECT_TRUE(Control<QCheckBox>(w, "Resize")->isChecked());
		EXPECT_FALSE(Control<QCheckBox>(w, "KeepRatio")->isChecked());
		EXPECT_TRUE(Control<QCheckBox>(w, "FlashActiveCtrl")->isChecked());
		// Enter with an empty name is refused, and the dialog keeps its values.
		Control<QLineEdit>(w, "Image")->setText("/plans/ground.png");
		ScriptPromptAnswers({QMessageBox::Close});
		PressMapButton(w, "ok");
		EXPECT_TRUE(w.isVisible());
		ASSERT_EQ(PromptHistory().size(), 1u);
		EXPECT_EQ(PromptHistory()[0].kind, kPromptClose);
		EXPECT_EQ(PromptHistory()[0].title, "Empty Name");
		EXPECT_EQ(PromptHistory()[0].text, "You must enter a unique layout name.");
		EXPECT_EQ(Control<QLineEdit>(w, "Image")->text(), "/plans/ground.png");
		Control<QLineEdit>(w, "Name")->setText("Ground");
		PressMapButton(w, "ok");
	});
	app->maps->EditLayout(nullptr, true);
	ASSERT_EQ(MapLayouts.GetCount(), 1);
	EXPECT_EQ(MapLayouts.Get(0)->Cfg.Layout, "/plans/ground.png");
	ASSERT_EQ(app->maps->mapDocks.size(), 1u);
	QDockWidget* view = app->maps->mapDocks[0];
	EXPECT_EQ(view->windowTitle(), "Ground");
	EXPECT_EQ(app->dockWidgetArea(view), Qt::RightDockWidgetArea);
	EXPECT_FALSE(view->isFloating());
	EXPECT_EQ(MAPS_CONTROLLER::MapOf(view)->MapLayout, MapLayouts.Get(0));
	EXPECT_EQ(app->store.cfgSaves, saves + 1);
}

TEST_F(MAP_VIEWS, ViewsHaveUniqueNamesWhateverTheLayoutsAreCalled)
{
	AddLayout("Hall");
	AddLayout("Hall");
	AddLayout("Hall");
	app->maps->RemoveMapView(app->maps->mapDocks[1]);
	AddLayout("Hall");
	std::set<QString> names;
	for(QDockWidget* view : app->maps->mapDocks)
		names.insert(view->objectName());
	EXPECT_EQ(names.size(), 3u);
	for(QDockWidget* view : app->maps->mapDocks)
		EXPECT_EQ(app->findChildren<QDockWidget*>(view->objectName()).size(), 1) << view->objectName().toStdString();
}

TEST_F(MAP_VIEWS, ManageLayoutsEditsByRowAndRemovesEverySelectedRowBottomFirst)
{
	// Two layouts with the same name and picture: the edit changes the one on its row.
	MAP_LAYOUT& first = AddLayout("Hall", "/p/hall.png");
	MAP_LAYOUT& second = AddLayout("Hall", "/p/hall.png");
	MAP_LAYOUT& third = AddLayout("Loft");
	const int saves = app->store.cfgSaves;
	AnswerNextDialog<WithMapsWin>([&](WithMapsWin& w) {
		EXPECT_EQ(w.windowTitle(), "Manage Layouts");
		ASSERT_EQ(w.RowCount(), 3);
		w.List()->setCurrentItem(w.List()->topLevelItem(0));
		AnswerNextDialog<WithMapWin>([](WithMapWin& e) {
			EXPECT_EQ(e.windowTitle(), "Edit Layout");
			Control<QLineEdit>(e, "Name")->setText("Hall east");
			Control<QCheckBox>(e, "KeepRatio")->setChecked(true);
			PressMapButton(e, "ok");
		});
		PressMapButton(w, "Edit");
		EXPECT_EQ(w.Cell(0, 0), "Hall east");
		EXPECT_EQ(first.Cfg.Name, "Hall east");
		EXPECT_TRUE(first.Cfg.KeepRatio);
		EXPECT_EQ(second.Cfg.Name, "Hall");
		EXPECT_FALSE(second.Cfg.KeepRatio);

		ScriptPromptAnswers({QMessageBox::No, QMessageBox::Yes});
		SelectRows(w, {0, 2});
		PressMapButton(w, "Del");
		EXPECT_EQ(w.RowCount(), 2);
		w.reject();
	});
	app->maps->ManageLayouts();
	ASSERT_EQ(PromptHistory().size(), 2u);
	EXPECT_EQ(PromptHistory()[0].text, "Are you sure you want to remove this layout \"Loft\" with image \"\"");
	EXPECT_EQ(PromptHistory()[1].text,
	          "Are you sure you want to remove this layout \"Hall east\" with image \"/p/hall.png\"");
	// Loft kept (No), the first removed (Yes) with its view.
	ASSERT_EQ(MapLayouts.GetCount(), 2);
	EXPECT_EQ(MapLayouts.Get(0), &second);
	EXPECT_EQ(MapLayouts.Get(1), &third);
	ASSERT_EQ(app->maps->mapDocks.size(), 2u);
	EXPECT_EQ(MAPS_CONTROLLER::MapOf(app->maps->mapDocks[0])->MapLayout, &second);
	EXPECT_EQ(MAPS_CONTROLLER::MapOf(app->maps->mapDocks[1])->MapLayout, &third);
	EXPECT_EQ(app->store.cfgSaves, saves + 2) << "one save for the edit, one after the removals";
}

TEST_F(MAP_VIEWS, ADeviceGoingOfflineRepaintsEveryViewShowingAnyOfItsImages)
{
	MAP_FIXTURE f;
	DEVICE* other = DeviceList.Add();
	MAP_LAYOUT& shows = AddLayout("Shows its control");
	shows.DevImgs.push_back(f.Image(10, 10, true));
	MAP_LAYOUT& elsewhere = AddLayout("Another device");
	MAP_DEV_IMG img = f.Image(10, 10, false);
	img.DevCtrlId.DeviceId = other->ID;
	elsewhere.DevImgs.push_back(img);
	app->show();
	PAINTS paints[2];
	for(int i = 0; i < 2; i++) {
		app->maps->mapDocks[i]->setFloating(true);
		app->maps->mapDocks[i]->show();
		MAPS_CONTROLLER::MapOf(app->maps->mapDocks[i])->installEventFilter(&paints[i]);
	}
	ASSERT_TRUE(QtWaitUntil([&] { return paints[0].count > 0 && paints[1].count > 0; }));
	ASSERT_FALSE(shows.HasActive);
	const int before[2] = {paints[0].count, paints[1].count};

	f.device->Offline = true;
	app->maps->RefreshMapsDevCtrl(*f.device, 0);
	EXPECT_TRUE(QtWaitUntil([&] { return shows.HasActive; })) << "the control's image shows its device offline";
	EXPECT_GT(paints[0].count, before[0]);
	EXPECT_EQ(paints[1].count, before[1]);

	// From then on it flashes once a second.
	const int flashed = paints[0].count;
	app->maps->FlashMaps();
	EXPECT_TRUE(QtWaitUntil([&] { return paints[0].count > flashed; }));
	f.device->Offline = false;
	app->hide();
}

TEST_F(MAP_VIEWS, EditorSavesOnceWhenItClosesAfterAnyChange)
{
	MAP_FIXTURE f;
	MAP_LAYOUT& layout = AddLayout("Hall", f.background);
	layout.DevImgs.push_back(f.Image(200, 100));
	struct CASE {
		const char* what;
		std::function<void(WithMapEditor&)> act;
		int saves;
	};
	const CASE cases[] = {
	    {"nothing changed", [](WithMapEditor&) {}, 0},
	    {"only the name",
	     [](WithMapEditor& w) {
		     AnswerNextDialog<WithMapWin>([](WithMapWin& p) {
			     EXPECT_EQ(p.windowTitle(), "Edit Layout Properties");
			     Control<QLineEdit>(p, "Name")->setText("Hall west");
			     PressMapButton(p, "ok");
		     });
		     emit w.PropertiesRequested();
	     },
	     1},
	    {"an image deleted on the map",
	     [](WithMapEditor& w) {
		     ScriptPromptAnswers({QMessageBox::Yes});
		     w.Map()->DeleteDevImg(1);
		     emit w.Map()->LayoutChanged();
	     },
	     1},
	    {"an added image cancelled",
	     [](WithMapEditor& w) {
		     AnswerNextDialog<WithMapDeviceWin>([](WithMapDeviceWin& d) { d.reject(); });
		     emit w.AddRequested();
	     },
	     0},
	};
	for(const CASE& c : cases) {
		const int saves = app->store.cfgSaves;
		AnswerNextDialog<WithMapEditor>([&](WithMapEditor& w) {
			EXPECT_EQ(w.windowTitle(), "Edit Layout");
			EXPECT_EQ(w.Map()->MapLayout, &layout);
			c.act(w);
			w.reject();
		});
		app->maps->EditLayoutMap(app->maps->mapDocks[0]);
		EXPECT_EQ(app->store.cfgSaves, saves + c.saves) << c.what;
	}
	EXPECT_EQ(layout.Cfg.Name, "Hall west");
	EXPECT_EQ(app->maps->mapDocks[0]->windowTitle(), "Hall") << "the docked view keeps its title until the next start";
	EXPECT_TRUE(layout.DevImgs.empty());
}

TEST_F(MAP_VIEWS, DeviceImageDialogChoosesByPositionAndPlacesOrStartsPlacement)
{
	MAP_FIXTURE f; // a 400 x 200 background
	f.device->Ctrls[0].Cfg.Name = "Lamp";
	f.device->Ctrls.resize(2);
	f.device->Ctrls[1].ID = 8;
	f.device->Ctrls[1].Cfg.Name = "Fan";
	// A second device of the same name: its entries read the same.
	DEVICE* twin = DeviceList.Add();
	twin->Cfg.Name = f.device->Cfg.Name;
	twin->Ctrls.resize(1);
	twin->Ctrls[0].ID = 1;
	twin->Ctrls[0].Cfg.Name = "Lamp";
	MAP_LAYOUT& layout = AddLayout("Hall", f.background);
	const QString name = QString::fromStdString(f.device->GetName());
	QStringList entries;
	int dragAfterEmptyY = -1;
	AnswerNextDialog<WithMapEditor>([&](WithMapEditor& w) {
		// Placed at once: the twin's lamp, chosen by its position.
		AnswerNextDialog<WithMapDeviceWin>([&](WithMapDeviceWin& d) {
			QComboBox* devCtrl = Control<QComboBox>(d, "DevCtrl");
			entries = Items(devCtrl);
			EXPECT_EQ(Control<QComboBox>(d, "DisplayType")->currentText(), "Control device");
			devCtrl->setCurrentIndex(4);
			Control<QComboBox>(d, "DisplayType")->setCurrentIndex(kMapImgLight);
			Control<NUMBER_FIELD>(d, "X")->SetValue(10);
			Control<NUMBER_FIELD>(d, "Y")->SetValue(20);
			PressMapButton(d, "ok");
		});
		emit w.AddRequested();
		EXPECT_EQ(w.Map()->DragIndex, 0);
		// Without a location: placement by the next click.
		AnswerNextDialog<WithMapDeviceWin>([&](WithMapDeviceWin& d) {
			Control<QComboBox>(d, "DevCtrl")->setCurrentIndex(0);
			Control<NUMBER_FIELD>(d, "X")->SetValue(10);
			PressMapButton(d, "ok");
		});
		emit w.AddRequested();
		dragAfterEmptyY = w.Map()->DragIndex;
		w.Map()->CancelModes();
		w.reject();
	});
	app->maps->EditLayoutMap(app->maps->mapDocks[0]);
	EXPECT_EQ(entries, (QStringList{name, name + " - Lamp", name + " - Fan", name, name + " - Lamp"}));
	ASSERT_EQ(layout.DevImgs.size(), 2u);
	EXPECT_EQ(layout.DevImgs[0].DevCtrlId.DeviceId, twin->ID) << "the entry's position decides, not its text";
	EXPECT_EQ(layout.DevImgs[0].DevCtrlId.CtrlId, 1);
	EXPECT_EQ(layout.DevImgs[0].ImageType, kMapImgLight);
	EXPECT_EQ(layout.DevImgs[0].X, 10);
	EXPECT_EQ(layout.DevImgs[0].Y, 20);
	EXPECT_EQ(layout.DevImgs[1].DevCtrlId.DeviceId, f.device->ID);
	EXPECT_EQ(layout.DevImgs[1].DevCtrlId.CtrlId, 0) << "a device's entry means the device itself";
	EXPECT_FALSE(layout.DevImgs[1].Y.has_value());
	EXPECT_EQ(dragAfterEmptyY, 2);

	// Editing the twin's image opens on the twin's entry, not the first with that text.
	int chosen = -1;
	AnswerNextDialog<WithMapEditor>([&](WithMapEditor& w) {
		AnswerNextDialog<WithMapsWin>([&](WithMapsWin& list) {
			EXPECT_EQ(list.windowTitle(), "Manage Map Devices / Controls");
			EXPECT_EQ(list.Cell(0, 1), "10,20");
			EXPECT_EQ(list.Cell(1, 1), "10,");
			list.List()->setCurrentItem(list.List()->topLevelItem(0));
			AnswerNextDialog<WithMapDeviceWin>([&](WithMapDeviceWin& d) {
				chosen = Control<QComboBox>(d, "DevCtrl")->currentIndex();
				d.reject();
			});
			PressMapButton(list, "Edit");
			list.reject();
		});
		emit w.ManageRequested();
		w.reject();
	});
	app->maps->EditLayoutMap(app->maps->mapDocks[0]);
	EXPECT_EQ(chosen, 4);
	DeviceList.Remove(twin);
}

TEST_F(MAP_VIEWS, MapDevicesListRemovesEverySelectedImage)
{
	MAP_FIXTURE f;
	MAP_LAYOUT& layout = AddLayout("Hall", f.background);
	for(int x : {10, 20, 30, 40})
		layout.DevImgs.push_back(f.Image(x, 5));
	const int saves = app->store.cfgSaves;
	std::vector<QString> positions;
	bool editEnabled = true;
	AnswerNextDialog<WithMapEditor>([&](WithMapEditor& w) {
		AnswerNextDialog<WithMapsWin>([&](WithMapsWin& list) {
			ScriptPromptAnswers({QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes});
			SelectRows(list, {0, 1, 3});
			PressMapButton(list, "Del");
			for(int r = 0; r < list.RowCount(); r++)
				positions.push_back(list.Cell(r, 1));
			list.reject();
		});
		emit w.ManageRequested();
		w.reject();
	});
	app->maps->EditLayoutMap(app->maps->mapDocks[0]);
	ASSERT_EQ(PromptHistory().size(), 3u) << "every selected row is asked for";
	EXPECT_NE(PromptHistory()[0].text.indexOf("from the map \"Hall\""), -1);
	ASSERT_EQ(layout.DevImgs.size(), 2u);
	EXPECT_EQ(layout.DevImgs[0].X, 20) << "the No kept it";
	EXPECT_EQ(layout.DevImgs[1].X, 30);
	EXPECT_EQ(positions, (std::vector<QString>{"20,5", "30,5"}));
	EXPECT_EQ(app->store.cfgSaves, saves + 1);

	// A layout without images: the list opens empty with Edit and Remove off.
	layout.DevImgs.clear();
	AnswerNextDialog<WithMapEditor>([&](WithMapEditor& w) {
		AnswerNextDialog<WithMapsWin>([&](WithMapsWin& list) {
			EXPECT_EQ(list.RowCount(), 0);
			editEnabled =
			    Control<QPushButton>(list, "Edit")->isEnabled() || Control<QPushButton>(list, "Del")->isEnabled();
			list.reject();
		});
		emit w.ManageRequested();
		w.reject();
	});
	app->maps->EditLayoutMap(app->maps->mapDocks[0]);
	EXPECT_FALSE(editEnabled);
}

} // namespace
