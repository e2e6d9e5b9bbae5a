#pragma once

// The update server's catalogue of installers and the decision what to offer.
//
// The catalogue is a JSON object whose "Products" array lists one entry per build:
//   {"Products": [{"Name": "...", "PID": "F", "Version": 1, "Revision": 5,
//                  "OperatingSystem": "LinuxOS", "File": "setup/ferrowick-1.05.deb"}]}
// Plain C++ (no Qt), so that its parser can be fuzzed on its own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.h"

struct UPDATE_PRODUCT {
	std::string Name;
	char PID = 0; // the first character of the catalogue's "PID"; 0 when it is empty
	int Version = 0;
	int Revision = 0;
	std::string OperatingSystem;
	std::string File; // the installer's path below the server's base address

	void Jsonize(JsonIO& io);
	bool operator==(const UPDATE_PRODUCT&) const = default;
};

class UPDATE_PRODUCTS {
public:
	std::vector<UPDATE_PRODUCT> Products;

	void Jsonize(JsonIO& io) { io("Products", Products); }

	// Parse: reads a catalogue. Text that is not a JSON object, lacks the "Products"
	// array or has a value of the wrong type anywhere yields no entries (false).
	bool Parse(std::string_view text);
	std::string Dump() const;

	// Lookup: the first entry with this product id, operating system and version.
	const UPDATE_PRODUCT* Lookup(char pid, const std::string& os, int version) const;
	// Find: the first entry with this product id and operating system.
	const UPDATE_PRODUCT* Find(char pid, const std::string& os) const;

	// Catalogue files, for whoever maintains the server's catalogue.
	[[nodiscard]] bool LoadFile(const std::string& path);
	[[nodiscard]] bool StoreFile(const std::string& path) const;
	// AddOrReplace: loads the file, replaces the first entry with the same PID, Version and
	// OperatingSystem or appends `entry`, and stores the file again.
	[[nodiscard]] bool AddOrReplace(const std::string& path, const UPDATE_PRODUCT& entry);
};

// What a check found, in the words shown to the user ("&" starts a new paragraph).
struct UPDATE_OFFER {
	std::string InstallerFile; // empty: nothing to install
	std::string Message;
	bool Error = false;
};

// CompareVersions: the offer for the running program (`pid`, `os`, `version`, `revision`)
// against a catalogue with at least one entry. A newer revision of the running version
// comes first; else the first entry for the product and system decides between a newer
// version and "latest"; without such an entry the offer is an error.
UPDATE_OFFER CompareVersions(const UPDATE_PRODUCTS& catalogue, char pid, const std::string& os, int version,
                             int revision);

// InstallerFileName: the name an installer is saved under, the last part of its path
// (after the last "/", "\" or ":"); empty when that part is empty, "." or ".." or holds
// control characters, so that nothing can be written outside the download folder.
std::string InstallerFileName(std::string_view file);
