#pragma once

// Reader for the Wycheproof test-vector files (JSON, Apache-2.0) in
// FERROWICK_TESTDATA/wycheproof/. Each test case is handed out with its group, so a test
// reads the group parameters (keySize, ivSize, tagSize) and the case's hex fields alike.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_io.h"
#include "base/json_tree.h"

struct WYCHEPROOF_CASE {
	int tcId = 0;
	std::string comment;
	std::string result; // "valid", "invalid" or "acceptable"
	std::vector<std::string> flags;
	Json group;
	Json test;

	bool Valid() const { return result == "valid"; }
	bool Invalid() const { return result == "invalid"; }
	bool HasFlag(const std::string& flag) const;
	// The hex field `key` of the case (or, when the case has none, of its group) as bytes.
	std::vector<std::uint8_t> Bytes(const char* key) const;
	// The integer field `key` of the group (or the case); -1 when absent.
	int Int(const char* key) const;
	// "tcId 12 (comment)" for SCOPED_TRACE.
	std::string Name() const;
};

// ReadWycheproof loads every case of `fileName` (e.g. "aes_gcm_test.json"); an empty list
// when the file is missing or not Wycheproof JSON (the test should then fail on the count).
std::vector<WYCHEPROOF_CASE> ReadWycheproof(const std::string& fileName);
