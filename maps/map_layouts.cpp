#include "maps/map_layouts.h"

#include "automation/dev_ctrl_id.h"
#include "base/json_tree.h"
#include "devices/device.h"

MAP_LAYOUTS MapLayouts;

namespace {

// A position that may be empty: written as null, and read from null as empty.
void JsonizeOptional(JsonIO& io, const char* key, std::optional<int>& value)
{
	if(io.IsLoading()) {
		JSON_VIEW in = io.In().Find(key);
		if(!in)
			return;
		if(in.IsNull()) {
			value.reset();
			return;
		}
		int v = value.value_or(0);
		const size_t failed = io.FailCount();
		io(key, v);
		if(io.FailCount() == failed)
			value = v;
	}
	else if(value)
		io(key, *value);
	else
		io.Out()[key] = nullptr;
}

} // namespace

const char* MapImgTypeText(int type)
{
	static const char* const kTexts[kMapImgChoices] = {
	    "Custom",        "Device",      "Control device",   "PIR", "Light", "Switch", "Dual switch", "Volt meter",
	    "Current meter", "Power meter", "Frequency  meter",
	};
	return type >= 0 && type < kMapImgChoices ? kTexts[type] : "";
}

void MAP_LAYOUT_CFG::Jsonize(JsonIO& io)
{
	io("Name", Name)("Layout", Layout)("Resize", Resize)("KeepRatio", KeepRatio)("FlashActiveCtrl", FlashActiveCtrl);
}

void MAP_DEV_IMG::Jsonize(JsonIO& io)
{
	io("DevCtrlId", DevCtrlId);
	JsonizeOptional(io, "X", X);
	JsonizeOptional(io, "Y", Y);
	io("CustImg", CustImg)("CustImgActive", CustImgActive)("ImageType", ImageType);
	if(io.IsLoading())
		LoadImages();
}

void MAP_DEV_IMG::LoadImages()
{
	Active = false;
	Flash = 0;
	AlarmPhase = 0;
}

std::string MAP_DEV_IMG::GetName()
{
	std::lock_guard guard(DeviceList.Lock());
	if(DevCtrlId.CtrlId != 0) {
		DEVICE* device = DeviceList.FindDeviceCtrl(DevCtrlId);
		if(!device)
			return {};
		return device->Ctrls[DevCtrlId.CtrlPos].GetName(device->Cfg.UseIpso);
	}
	DEVICE* device = DeviceList.FindDevice(DevCtrlId);
	return device ? device->GetName() : std::string();
}

void MAP_LAYOUT::Jsonize(JsonIO& io)
{
	io("Cfg", Cfg)("DevImgs", DevImgs);
}

bool MAP_LAYOUT::Shows(int deviceId, int ctrlId) const
{
	for(const MAP_DEV_IMG& img : DevImgs)
		if(img.DevCtrlId.DeviceId == deviceId && img.DevCtrlId.CtrlId == ctrlId)
			return true;
	return false;
}

MAP_LAYOUT* MAP_LAYOUTS::Get(int index) const
{
	return index >= 0 && index < GetCount() ? Maps[index].get() : nullptr;
}

std::string MAP_LAYOUTS::GetName(int index) const
{
	const MAP_LAYOUT* layout = Get(index);
	return layout ? layout->Cfg.Name : std::string();
}

int MAP_LAYOUTS::IndexOf(const MAP_LAYOUT* layout) const
{
	for(int i = 0; i < GetCount(); i++)
		if(Maps[i].get() == layout)
			return i;
	return -1;
}

MAP_LAYOUT* MAP_LAYOUTS::Find(const std::string& name, const std::string& file, int* pos) const
{
	for(int i = GetCount() - 1; i >= 0; i--)
		if(Maps[i]->Cfg.Name == name && Maps[i]->Cfg.Layout == file) {
			if(pos)
				*pos = i;
			return Maps[i].get();
		}
	return nullptr;
}

MAP_LAYOUT& MAP_LAYOUTS::Add()
{
	Maps.push_back(std::make_unique<MAP_LAYOUT>());
	return *Maps.back();
}

void MAP_LAYOUTS::Remove(int index)
{
	if(index >= 0 && index < GetCount())
		Maps.erase(Maps.begin() + index);
}

void MAP_LAYOUTS::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring()) {
		Json& maps = io.Out()["Maps"];
		maps = Json::array();
		for(size_t i = 0; i < Maps.size(); i++) {
			maps.push_back(Json::object());
			JsonIO child = io.At(maps.back(), "Maps." + std::to_string(i));
			JsonizeValue(child, *Maps[i]);
		}
		return;
	}
	JSON_VIEW maps = io.Find("Maps");
	if(!maps)
		return;
	JsonIO array = io.At(maps, "Maps");
	size_t count = 0;
	if(!JsonizeArrayBegin(array, count))
		return;
	while(Maps.size() > count)
		Maps.pop_back();
	while(Maps.size() < count)
		Add();
	size_t i = 0;
	for(JSON_CURSOR c = maps.Items(); !c.Done() && i < count; c.Next(), i++) {
		JsonIO child = array.At(c.Value(), i);
		JsonizeValue(child, *Maps[i]);
	}
}
