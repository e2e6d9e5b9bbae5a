#pragma once

// JSON trees in full: what code that builds, walks or compares Json values needs. The
// other JSON headers only declare Json, which keeps the cost of the library's templates
// out of the many files that read and write records through JsonIO alone.

#include <nlohmann/json.hpp>

#include "base/json_io.h"

// The whole record written as a JSON tree (LoadFromJson reads it back).
template <JsonRecord T>
Json StoreAsJson(T& record)
{
	Json out = Json::object();
	JsonIO io = JsonIO::Writer(out);
	record.Jsonize(io);
	return out;
}
