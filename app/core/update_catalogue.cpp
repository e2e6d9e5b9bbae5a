/*
 * Parses and stores a catalogue of installer builds and decides from it what to offer a running
 * program. Parsing replaces the whole list and empties it on failure, so no half-read catalogue is
 * searched. Both searches return the first match as a pointer into the list, so the order of
 * entries matters and a pointer is good only until the list changes.
 */
#include "app/core/update_catalogue.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/json_tree.h"

void UPDATE_PRODUCT::Jsonize(JsonIO& io)
{
	// "PID" is a one-character string; only its first character counts.
	std::string pid = PID ? std::string(1, PID) : std::string();
	io("Name", Name)("PID", pid)("Version", Version)("Revision", Revision)("OperatingSystem", OperatingSystem)("File",
	                                                                                                           File);
	// `pid` is a temporary copy, so it goes back into PID only when loading.
	if(io.IsLoading())
		PID = pid.empty() ? 0 : pid.front();
}

bool UPDATE_PRODUCTS::Parse(std::string_view text)
{
	Products.clear();
	Json json;
	if(!ParseJson(text, json) || !json.is_object() || !json.contains("Products") || !json["Products"].is_array())
		return false;
	// Entries read before a value of the wrong type are dropped as well.
	if(!LoadFromJson(*this, json))
		Products.clear();
	return !Products.empty();
}

std::string UPDATE_PRODUCTS::Dump() const
{
	// Jsonize serves both directions and is not const, so a copy is stored.
	UPDATE_PRODUCTS copy = *this;
	return DumpJson(StoreAsJson(copy));
}

const UPDATE_PRODUCT* UPDATE_PRODUCTS::Lookup(char pid, const std::string& os, int version) const
{
	for(const UPDATE_PRODUCT& p : Products)
		if(p.PID == pid && p.Version == version && p.OperatingSystem == os)
			return &p;
	return nullptr;
}

const UPDATE_PRODUCT* UPDATE_PRODUCTS::Find(char pid, const std::string& os) const
{
	for(const UPDATE_PRODUCT& p : Products)
		if(p.PID == pid && p.OperatingSystem == os)
			return &p;
	return nullptr;
}

// True says only that the file could be read: text that does not parse also gives true, with
// Products empty.
bool UPDATE_PRODUCTS::LoadFile(const std::string& path)
{
	std::string text;
	// The leading :: selects the free function, which this member would otherwise hide.
	if(!::LoadFile(path, text))
		return false;
	Parse(text);
	return true;
}

bool UPDATE_PRODUCTS::StoreFile(const std::string& path) const
{
	return SaveFileAtomic(path, Dump());
}

bool UPDATE_PRODUCTS::AddOrReplace(const std::string& path, const UPDATE_PRODUCT& entry)
{
	// An unreadable file counts as an empty catalogue. The failed load has not touched Products,
	// so earlier entries must be cleared here.
	if(!LoadFile(path))
		Products.clear();
	bool replaced = false;
	for(UPDATE_PRODUCT& p : Products)
		if(p.PID == entry.PID && p.Version == entry.Version && p.OperatingSystem == entry.OperatingSystem) {
			p = entry;
			replaced = true;
			break;
		}
	if(!replaced)
		Products.push_back(entry);
	return StoreFile(path);
}

UPDATE_OFFER CompareVersions(const UPDATE_PRODUCTS& catalogue, char pid, const std::string& os, int version,
                             int revision)
{
	UPDATE_OFFER offer;
	const UPDATE_PRODUCT* entry = catalogue.Lookup(pid, os, version);
	// Revisions compare as numbers: running 1.05 against an entry with revision 7 offers 1.07,
	// while an equal or older revision offers nothing here.
	if(entry && entry->Revision > revision) {
		offer.InstallerFile = entry->File;
		offer.Message = Format("New revision %d.%02d of the software is available.&Current version is %d.%02d.&&"
		                       "Do you want to install it?",
		                       entry->Version, entry->Revision, version, revision);
		return offer;
	}
	if(!entry)
		entry = catalogue.Find(pid, os);
	if(!entry) {
		offer.Error = true;
		offer.Message = "Unable to get version information from web site!";
	}
	else if(entry->Version > version) {
		offer.InstallerFile = entry->File;
		offer.Message = Format("New version %d.%02d of the software is available.&Current version is %d.%02d.&&"
		                       "Do you want to install it?",
		                       entry->Version, entry->Revision, version, revision);
	}
	else
		offer.Message = Format("This is the latest version %d.%02d of the software.", version, revision);
	return offer;
}

// "setup/ferrowick-1.05.deb" gives "ferrowick-1.05.deb", while "setup/" and "setup/.." give an
// empty name.
std::string InstallerFileName(std::string_view file)
{
	size_t cut = file.find_last_of("/\\:");
	std::string_view name = cut == std::string_view::npos ? file : file.substr(cut + 1);
	// Where char is signed, bytes from 0x80 up, as in UTF-8 names, would be negative without the
	// cast and count as control characters.
	bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
	if(name.empty() || name == "." || name == ".." || control)
		return {};
	return std::string(name);
}
