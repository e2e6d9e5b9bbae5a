#include "maps/map_layouts.h"

MAP_LAYOUTS MapLayouts;

int MAP_LAYOUTS::GetCount() const
{
	std::lock_guard guard(lock_);
	auto it = stored_.find("Maps");
	return it != stored_.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

std::string MAP_LAYOUTS::GetName(int index) const
{
	std::lock_guard guard(lock_);
	const Json& maps = stored_["Maps"];
	if(index < 0 || index >= static_cast<int>(maps.size()) || !maps[index].is_object())
		return {};
	auto it = maps[index].find("Name");
	return it != maps[index].end() && it->is_string() ? it->get<std::string>() : std::string();
}

void MAP_LAYOUTS::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring())
		io.Out() = stored_;
	else
		stored_ = io.Value();
}
