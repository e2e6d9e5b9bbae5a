#pragma once

// The floor-plan layouts ("MapLayouts" of the configuration file): each layout is a
// background picture file with device and control images placed on it. Only what is
// stored lives here, with the painting state of each image; the pictures themselves are
// loaded and cached by the views (ui/maps).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.h"
#include "devices/device_list.h"

struct MAP_LAYOUT_CFG {
	std::string Name;
	std::string Layout; // full path of the background picture
	bool Resize = true;
	bool KeepRatio = false;
	bool FlashActiveCtrl = true;

	void Jsonize(JsonIO& io);
};

// Which pair of pictures shows a placed device or control.
enum MAP_DEV_IMG_TYPE : int {
	kMapImgCustom,
	kMapImgDevice,
	kMapImgControlDevice,
	kMapImgPir,
	kMapImgLight,
	kMapImgSwitch,
	kMapImgDualSwitch,
	kMapImgVoltMeter,
	kMapImgCurrentMeter,
	kMapImgPowerMeter,
	kMapImgFrequencyMeter,
	kMapImgTemperature,
};
// The display types a user can choose, by value (the temperature pair is not offered).
inline constexpr int kMapImgChoices = 11;
const char* MapImgTypeText(int type);

// Bits of MAP_DEV_IMG::Flash: what the last paint showed.
enum : int {
	kFlashActiveShown = 1,
	kFlashAlarmShown = 2,
	kFlashFrameShown = 4,
};

struct MAP_DEV_IMG {
	DEV_CTRL_ID DevCtrlId{0, -1, 0, -1}; // control ID 0: the device itself
	// The image's top-left corner in pixels of the background picture; empty until placed.
	std::optional<int> X = 0, Y = 0;
	int ImageType = kMapImgCustom;
	std::string CustImg, CustImgActive; // picture files of a custom image

	// Painting state, not stored.
	int Flash = 0;
	int AlarmPhase = 0;
	bool Active = false;

	void Jsonize(JsonIO& io);
	// Starts the painting state afresh (the pictures follow ImageType and the file names).
	void LoadImages();
	// The display name of the device or control shown; empty when it no longer exists.
	std::string GetName();
	bool Placed() const { return X.has_value() && Y.has_value(); }
};

struct MAP_LAYOUT {
	MAP_LAYOUT_CFG Cfg;
	bool HasActive = false;           // some image has shown an active, alarm or offline state
	std::vector<MAP_DEV_IMG> DevImgs; // in drawing order: later ones on top

	void Jsonize(JsonIO& io);
	// True when an image shows exactly this device (ctrlId 0) or control.
	bool Shows(int deviceId, int ctrlId) const;
};

class MAP_LAYOUTS {
public:
	MAP_LAYOUTS() = default;
	MAP_LAYOUTS(const MAP_LAYOUTS&) = delete;
	MAP_LAYOUTS& operator=(const MAP_LAYOUTS&) = delete;

	int GetCount() const { return static_cast<int>(Maps.size()); }
	// The layout at `index`; null outside the list. A layout keeps its address while
	// others are added or removed.
	MAP_LAYOUT* Get(int index) const;
	std::string GetName(int index) const;
	int IndexOf(const MAP_LAYOUT* layout) const;
	// The last layout with exactly this name and picture file; its position into `pos`.
	MAP_LAYOUT* Find(const std::string& name, const std::string& file, int* pos = nullptr) const;
	MAP_LAYOUT& Add();
	void Remove(int index);
	void Clear() { Maps.clear(); }

	void Jsonize(JsonIO& io);

private:
	std::vector<std::unique_ptr<MAP_LAYOUT>> Maps;
	std::mutex lock_; // held while the container is read or written as JSON
};

extern MAP_LAYOUTS MapLayouts;
