#pragma once

// Device keys in the configuration file: written protected for the current user, never
// as plain text; a plain value from an older file is still read (and written protected
// at the next save).

#include <string>

#include "base/json_io.h"

void JsonizeSecret(JsonIO& io, const char* key, std::string& value);
