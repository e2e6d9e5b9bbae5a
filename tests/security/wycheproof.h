#pragma once

// Reading the Wycheproof test-vector files of the shared test data.

#include <string>

#include "base/json_io.h"

// LoadWycheproof: the parsed JSON of FERROWICK_TESTDATA/wycheproof/<name>; a null Json (and
// a test failure) when the file is missing.
Json LoadWycheproof(const std::string& name);
// Bytes of a hexadecimal field of a test case.
std::string HexField(const Json& test, const char* key);
