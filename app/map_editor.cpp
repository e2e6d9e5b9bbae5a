/*
 * Runs the layout editor over one layout and writes accepted changes straight into that layout.
 * Edit opens the editor window and routes its tool bar requests to the properties dialog, the
 * device-image dialog and the list of placed images; the list calls back into EditDevImg and
 * RemoveDevImg, where a row number is also the index into DevImgs. Changes to the layout raise the
 * Changed flag, while window placements and column widths are saved from here through SaveLayout.
 * Devices are offered as list positions read under the device list's lock, and an entry picked
 * later is looked up again under that lock.
 */
#include "app/map_editor.h"

#include <QFileInfo>
#include <QTreeWidget>

#include "app/app_title.h"
#include "app/core/app_document.h"
#include "app/maps_controller.h"
#include "app/services.h"
#include "devices/device.h"
#include "maps/map_layouts.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/common/win_placement.h"
#include "ui/maps/map_pictures.h"
#include "ui/maps/with_map_device_win.h"
#include "ui/maps/with_map_editor.h"
#include "ui/maps/with_map_win.h"
#include "ui/maps/with_maps_win.h"

namespace {

// One entry of the device / control list: a device, or one of its controls.
struct DEV_ENTRY {
	// Passed to DeviceList.Get, so it is meaningful only while the device order stays as it was
	// when the entries were built.
	int device = 0; // list position
	int ctrl = -1;  // control position, -1 for the device itself
};

// The entries in list order with their texts.
std::vector<DEV_ENTRY> DeviceEntries(std::vector<std::string>& texts)
{
	// Entries and texts grow in step, so `texts` must arrive empty for an index into it to pick
	// the matching entry. A device at position 0 with two controls gives {0,-1}, {0,0}, {0,1}.
	std::vector<DEV_ENTRY> entries;
	// Held for the whole walk, since the loop uses bare device pointers and their control lists.
	std::lock_guard guard(DeviceList.Lock());
	for(int d = 0; DEVICE* device = DeviceList.Get(d); d++) {
		const std::string name = device->GetName();
		entries.push_back({d, -1});
		texts.push_back(name);
		for(int c = 0; c < static_cast<int>(device->Ctrls.size()); c++) {
			entries.push_back({d, c});
			texts.push_back(name + " - " + device->Ctrls[c].Cfg.Name);
		}
	}
	return entries;
}

QString PositionText(const MAP_DEV_IMG& img)
{
	// An unset coordinate becomes an empty text: X 12 with no Y gives "12,".
	auto text = [](const std::optional<int>& v) { return v ? QString::number(*v) : QString(); };
	return text(img.X) + "," + text(img.Y);
}

// The entry that matches the edited image `img` (none for a new one), found by IDs and
// chosen by its position; `edit` gets the image's settings, or a new image's when the
// image's device is gone. Returns the entry, -1 when none matches.
int FillDevImgEdit(MAP_DEV_IMG* img, const std::vector<DEV_ENTRY>& entries, MAP_DEV_IMG_EDIT& edit)
{
	int current = -1;
	bool found = false;
	if(img) {
		std::lock_guard guard(DeviceList.Lock());
		DEVICE* device = img->DevCtrlId.CtrlId != 0 ? DeviceList.FindDeviceCtrl(img->DevCtrlId)
		                                            : DeviceList.FindDevice(img->DevCtrlId);
		found = device != nullptr;
		for(int e = 0; found && e < static_cast<int>(entries.size()) && current < 0; e++) {
			if(DeviceList.Get(entries[e].device) != device)
				continue;
			// Controls are matched by ID, not by the position stored in the image, so a control
			// that moved within its device is still found.
			if(img->DevCtrlId.CtrlId == 0
			       ? entries[e].ctrl < 0
			       : entries[e].ctrl >= 0 && device->Ctrls[entries[e].ctrl].ID == img->DevCtrlId.CtrlId)
				current = e;
		}
		if(found) {
			edit.type = img->ImageType;
			edit.custImg = img->CustImg;
			edit.custImgActive = img->CustImgActive;
			edit.x = img->X;
			edit.y = img->Y;
		}
	}
	edit.entry = current;
	// With the coordinates cleared, a dialog accepted without a position leaves the image
	// unplaced, and EditDevImg then starts placing it on the map.
	if(!found) {
		edit.type = kMapImgControlDevice;
		edit.x.reset();
		edit.y.reset();
	}
	return current;
}

// Points `img` at the device or control of entry `e`; false when that device is gone.
bool RetargetDevImg(MAP_DEV_IMG& img, const DEV_ENTRY& e)
{
	std::lock_guard guard(DeviceList.Lock());
	DEVICE* device = DeviceList.Get(e.device);
	if(!device)
		return false;
	// The ID and the list position are stored side by side; control ID 0 with position -1 stands
	// for the device itself. Entry {2,1} of a device with ID 7 whose second control has ID 30
	// gives {7,2,30,1}.
	if(e.ctrl < 0)
		img.DevCtrlId = {device->ID, e.device, 0, -1};
	else if(e.ctrl < static_cast<int>(device->Ctrls.size()))
		img.DevCtrlId = {device->ID, e.device, device->Ctrls[e.ctrl].ID, e.ctrl};
	return true;
}

// Takes the picture files and the place of `result` into `img`; true when any changed.
bool StorePicturesAndPlace(MAP_DEV_IMG& img, const MAP_DEV_IMG_EDIT& result)
{
	bool changed = false;
	// A new picture file shows at once: it is read afresh the next time it is drawn.
	if(result.custImg != img.CustImg) {
		img.CustImg = result.custImg;
		MAP_PICTURES::Reload(img.CustImg);
		changed = true;
	}
	if(result.custImgActive != img.CustImgActive) {
		img.CustImgActive = result.custImgActive;
		MAP_PICTURES::Reload(img.CustImgActive);
		changed = true;
	}
	// Optionals are compared, so going from 0 to unset, or back, counts as a change.
	if(result.x != img.X) {
		img.X = result.x;
		changed = true;
	}
	if(result.y != img.Y) {
		img.Y = result.y;
		changed = true;
	}
	return changed;
}

} // namespace

void MAP_EDITOR::Edit(MAP_LAYOUT& layout)
{
	// The window lives on the stack; the handlers may hold it by reference because exec returns
	// before it goes out of scope.
	WithMapEditor win(layout, window_);
	QObject::connect(&win, &WithMapEditor::PropertiesRequested, &win, [this, &win] { EditProperties(win); });
	QObject::connect(&win, &WithMapEditor::AddRequested, &win, [this, &win] { EditDevImg(win, nullptr, true); });
	QObject::connect(&win, &WithMapEditor::ManageRequested, &win, [this, &win] { ManageDevImgs(win); });
	// Moves and deletions on the editor's map are saved with the editor's other changes.
	QObject::connect(win.Map(), &MAP::LayoutChanged, &win, [this] { Changed = true; });
	LoadWinPlacement(services_.Layout()[kMapLayoutEditor], &win);
	win.exec();
	// Other views of the layout show what was changed here.
	if(QDockWidget* view = maps_.MapViewOf(&layout))
		MAPS_CONTROLLER::MapOf(view)->update();
	if(StoreWinPlacement(services_.Layout()[kMapLayoutEditor], &win))
		services_.SaveLayout();
}

void MAP_EDITOR::PickLayoutImage(WithMapWin& dialog)
{
	maps_.PickLayoutImage(dialog);
}

void MAP_EDITOR::EditProperties(WithMapEditor& win)
{
	MAP_LAYOUT& layout = *win.Map()->MapLayout;
	WithMapWin dialog(QObject::tr("Edit Layout Properties"), layout.Cfg, "EditMap", &win);
	QObject::connect(&dialog, &WithMapWin::PickImageRequested, &dialog, [this, &dialog] { PickLayoutImage(dialog); });
	QObject::connect(&dialog, &WithMapWin::HelpRequested, &dialog,
	                 [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	LoadWinPlacement(services_.Layout()[kMapProperties], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		const MAP_LAYOUT_CFG cfg = dialog.Cfg();
		MAP_LAYOUT_CFG& now = layout.Cfg;
		if(cfg.Layout != now.Layout)
			MAP_PICTURES::Reload(cfg.Layout);
		// A setting added to MAP_LAYOUT_CFG has to be added to this test too, or a change to it
		// alone is dropped.
		if(cfg.Name != now.Name || cfg.Layout != now.Layout || cfg.Resize != now.Resize ||
		   cfg.KeepRatio != now.KeepRatio || cfg.FlashActiveCtrl != now.FlashActiveCtrl) {
			now = cfg;
			Changed = true;
			win.Map()->update();
		}
	}
	if(StoreWinPlacement(services_.Layout()[kMapProperties], &dialog))
		services_.SaveLayout();
}

void MAP_EDITOR::PickDevImgFile(WithMapDeviceWin& dialog, bool active)
{
	FILE_CHOICE choice;
	choice.title = QObject::tr("Choose Image File");
	choice.filters = {QObject::tr("Image files") + " (*.png *.jpg *.jpeg *.bmp)", QObject::tr("All files") + " (*)"};
	choice.defaultSuffix = "png";
	choice.folder = QString::fromStdString(doc_.ImageFolder);
	choice.fileName = dialog.File(active);
	// No value means no file was chosen: the dialog's text and the remembered folder then stay as
	// they were.
	if(std::optional<QString> path = ChooseFile(&dialog, choice)) {
		dialog.SetFile(active, *path);
		doc_.ImageFolder = QFileInfo(*path).absolutePath().toStdString();
	}
}

void MAP_EDITOR::EditDevImg(WithMapEditor& win, WithMapsWin* list, bool isNew)
{
	MAP_LAYOUT& layout = *win.Map()->MapLayout;
	int k = 0; // 1-based index of the edited image
	if(!isNew) {
		const int row = list ? list->CursorRow() : -1;
		if(row < 0 || row >= static_cast<int>(layout.DevImgs.size()))
			return;
		// Row 2 becomes k 3 and edits DevImgs[2]; k stays 0 for a new image until it is appended.
		k = row + 1;
	}
	MAP_DEV_IMG_EDIT edit;
	const std::vector<DEV_ENTRY> entries = DeviceEntries(edit.entries);
	const int current = FillDevImgEdit(k > 0 ? &layout.DevImgs[k - 1] : nullptr, entries, edit);
	const QImage& background = MAP_PICTURES::File(layout.Cfg.Layout);
	edit.maxX = background.width();
	edit.maxY = background.height();

	WithMapDeviceWin dialog(edit, &win);
	QObject::connect(&dialog, &WithMapDeviceWin::HelpRequested, &dialog,
	                 [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	QObject::connect(&dialog, &WithMapDeviceWin::PickFileRequested, &dialog,
	                 [this, &dialog](bool active) { PickDevImgFile(dialog, active); });
	LoadWinPlacement(services_.Layout()[kMapEditDevice], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		const MAP_DEV_IMG_EDIT result = dialog.Edit();
		// A new image is appended only after the dialog is accepted, so cancelling leaves the
		// layout's images as they were. The reference `img` is taken after this, since growing the
		// vector can move its elements.
		if(isNew) {
			layout.DevImgs.emplace_back();
			k = static_cast<int>(layout.DevImgs.size());
		}
		MAP_DEV_IMG& img = layout.DevImgs[k - 1];
		const bool refChanged = result.entry != current && result.entry >= 0 &&
		                        result.entry < static_cast<int>(entries.size()) &&
		                        RetargetDevImg(img, entries[result.entry]);
		const bool typeChanged = result.type >= 0 && result.type != img.ImageType;
		if(typeChanged)
			img.ImageType = result.type;
		// Pictures are loaded once, with type and device both in their final state.
		if(typeChanged || refChanged) {
			img.LoadImages();
			Changed = true;
		}
		if(StorePicturesAndPlace(img, result))
			Changed = true;
		// The cast to unsigned rejects negatives together with values too large: for a width of
		// 800, 815 passes, 816 fails, and -1 turns into 4294967295 and fails. An unset coordinate
		// fails as well.
		const auto within = [](const std::optional<int>& v, int size) {
			return v && static_cast<std::uint32_t>(*v) <= static_cast<std::uint32_t>(size) + 15;
		};
		if(!within(img.X, edit.maxX) || !within(img.Y, edit.maxY)) {
			win.Map()->StartPlacement(k, MAP_PICTURES::NormalOfType(img.ImageType));
			Changed = true;
		}
		win.Map()->update();
	}
	if(StoreWinPlacement(services_.Layout()[kMapEditDevice], &dialog))
		services_.SaveLayout();
	// The list closes after a dialog for a new image, accepted or cancelled, which gives the
	// editor's map back to the user for placing the image.
	if(list && isNew)
		list->reject();
}

std::vector<MAPS_ROW> MAP_EDITOR::DevImgRows(MAP_LAYOUT& layout)
{
	// The order must stay that of DevImgs, because EditDevImg and RemoveDevImg use the row number
	// as an index. The first text is empty, as that column shows the picture.
	std::vector<MAPS_ROW> rows;
	for(MAP_DEV_IMG& img : layout.DevImgs)
		rows.push_back(
		    {MAP_PICTURES::Normal(img), {QString(), PositionText(img), QString::fromStdString(img.GetName())}});
	return rows;
}

void MAP_EDITOR::ManageDevImgs(WithMapEditor& win)
{
	MAP_LAYOUT& layout = *win.Map()->MapLayout;
	WithMapsWin dialog("MapDevicesWin", QObject::tr("Manage Map Devices / Controls"),
	                   QObject::tr("This is a list of devices and controls that are depicted on the map."),
	                   {QObject::tr("Image"), QObject::tr("Position"), QObject::tr("Name")}, "ManageMaps", &win);
	QObject::connect(&dialog, &WithMapsWin::HelpRequested, &dialog,
	                 [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	QObject::connect(&dialog, &WithMapsWin::EditRequested, &dialog,
	                 [this, &win, &dialog] { EditDevImg(win, &dialog, false); });
	QObject::connect(&dialog, &WithMapsWin::NewRequested, &dialog,
	                 [this, &win, &dialog] { EditDevImg(win, &dialog, true); });
	QObject::connect(&dialog, &WithMapsWin::RemoveRequested, &dialog,
	                 [this, &win, &dialog] { RemoveDevImg(win, dialog); });
	dialog.SetRows(DevImgRows(layout));
	dialog.EnableButtons(!layout.DevImgs.empty());
	// A reference into the stored layout, so the assignment after the dialog updates it in place.
	std::string& widths = services_.Layout()[kMapDevicesColWidths];
	if(!widths.empty())
		SetColumnWidthsOf(dialog.List(), widths);
	LoadWinPlacement(services_.Layout()[kMapDevicesWin], &dialog);
	dialog.exec();
	bool changed = StoreWinPlacement(services_.Layout()[kMapDevicesWin], &dialog);
	const std::string now = ColumnWidthsOf(dialog.List());
	if(now != widths) {
		widths = now;
		changed = true;
	}
	if(changed)
		services_.SaveLayout();
}

void MAP_EDITOR::RemoveDevImg(WithMapEditor& win, WithMapsWin& list)
{
	MAP_LAYOUT& layout = *win.Map()->MapLayout;
	bool removed = false;
	// The callback answers whether the row goes. It erases the image itself, which moves later
	// images down one index, so rows and images must be removed in step.
	list.Rows().RemoveSelectedRows([&](int r) {
		if(r >= static_cast<int>(layout.DevImgs.size()))
			return false;
		const QString text =
		    QObject::tr("Are you sure you want to remove this device / control \"%1\" from the map \"%2\"")
		        .arg(QString::fromStdString(layout.DevImgs[r].GetName()), QString::fromStdString(layout.Cfg.Name));
		if(Prompt(&list, kPromptYesNo, GetAppTitle(), text) != QMessageBox::Yes)
			return false;
		layout.DevImgs.erase(layout.DevImgs.begin() + r);
		removed = true;
		return true;
	});
	if(!removed)
		return;
	list.SetRows(DevImgRows(layout));
	list.EnableButtons(!layout.DevImgs.empty());
	Changed = true;
	win.Map()->update();
}
