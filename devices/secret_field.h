#pragma once

// Device keys in the configuration file: written protected for the current user, never
// as plain text; a plain value from an older file is still read (and written protected
// at the next save). A stored key that cannot be read (its secret key lost or changed) reads
// as empty into `value` and as stored into `unread`, and is written back from `unread` for
// as long as `value` stays empty.

#include <string>

#include "base/json_io.h"

void JsonizeSecret(JsonIO& io, const char* key, std::string& value, std::string& unread);
