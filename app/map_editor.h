#pragma once

// One opening of the layout editor, run by the maps controller: the editor window over a
// layout and the dialogs run from its tool bar (layout properties, the device-image dialog,
// the list of placed images). Changed tells the caller to save the configuration once the
// editor closes.

#include <string>
#include <vector>

class APP_DOC;
class APP_SERVICES;
class MAPS_CONTROLLER;
class QWidget;
class WithMapDeviceWin;
class WithMapEditor;
class WithMapsWin;
class WithMapWin;
struct MAP_LAYOUT;
struct MAPS_ROW;

class MAP_EDITOR {
public:
	// `window` the parent of the editor window (null: a window of its own).
	MAP_EDITOR(MAPS_CONTROLLER& maps, APP_DOC& doc, APP_SERVICES& services, QWidget* window)
	    : maps_(maps), doc_(doc), services_(services), window_(window)
	{}

	bool Changed = false;

	void Edit(MAP_LAYOUT& layout);
	void EditProperties(WithMapEditor& win);
	// `list` the map devices list the dialog was opened from (null for the tool bar).
	void EditDevImg(WithMapEditor& win, WithMapsWin* list, bool isNew);
	void ManageDevImgs(WithMapEditor& win);
	void RemoveDevImg(WithMapEditor& win, WithMapsWin& list);
	// The rows of the map devices list: one per placed image, in drawing order.
	static std::vector<MAPS_ROW> DevImgRows(MAP_LAYOUT& layout);

private:
	void PickLayoutImage(WithMapWin& dialog);
	// Asks for the normal (or, when `active`, the active) picture file of a placed image.
	void PickDevImgFile(WithMapDeviceWin& dialog, bool active);
	MAPS_CONTROLLER& maps_;
	APP_DOC& doc_;
	APP_SERVICES& services_;
	QWidget* window_;
};
