#pragma once

// The floor-plan layouts ("MapLayouts" of the configuration file).

#include <mutex>
#include <string>

#include "base/json_io.h"

class MAP_LAYOUTS {
public:
	int GetCount() const;
	std::string GetName(int index) const;
	void Jsonize(JsonIO& io);

private:
	mutable std::recursive_mutex lock_;
	Json stored_ = Json::object({{"Maps", Json::array()}});
};

extern MAP_LAYOUTS MapLayouts;
