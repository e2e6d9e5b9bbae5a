/*
 * Converts dock arrangements between memory and the single string stored for them. Without named
 * arrangements the string is the bare state bytes; otherwise it is a magic line followed by JSON
 * with the bytes in hex. Decoding tells the two apart by the magic and adds entries through Put,
 * so a repeated name keeps its first position but takes the last bytes.
 */
#include "app/core/dock_slot.h"

#include "base/hex.h"
#include "base/json_io.h"
#include "base/json_tree.h"

namespace {
constexpr std::string_view kMagic = "FWDOCK1\n";
}

const std::string* DOCK_SLOT::Find(const std::string& name) const
{
	for(const auto& [n, bytes] : named)
		if(n == name)
			return &bytes;
	return nullptr;
}

void DOCK_SLOT::Put(const std::string& name, const std::string& bytes)
{
	for(auto& [n, b] : named)
		if(n == name) {
			b = bytes;
			return;
		}
	named.emplace_back(name, bytes);
}

bool DOCK_SLOT::Remove(const std::string& name)
{
	for(auto it = named.begin(); it != named.end(); ++it)
		if(it->first == name) {
			named.erase(it);
			return true;
		}
	return false;
}

std::string EncodeDockSlot(const DOCK_SLOT& slot)
{
	if(slot.named.empty())
		return slot.state;
	Json j = Json::object();
	// Hex, because state bytes are arbitrary and a JSON string must be valid text.
	j["State"] = ToHex(slot.state);
	Json list = Json::array();
	for(const auto& [name, bytes] : slot.named)
		list.push_back(Json::object({{"Name", name}, {"State", ToHex(bytes)}}));
	j["Arrangements"] = std::move(list);
	return std::string(kMagic) + DumpJson(j, -1);
}

DOCK_SLOT DecodeDockSlot(const std::string& text)
{
	DOCK_SLOT slot;
	if(text.compare(0, kMagic.size(), kMagic) != 0) {
		slot.state = text;
		return slot;
	}
	Json j;
	// Unreadable JSON after the magic gives an empty slot; the text is not mistaken for bare state
	// bytes.
	if(!ParseJson(std::string_view(text).substr(kMagic.size()), j) || !j.is_object())
		return slot;
	if(j.contains("State") && j["State"].is_string())
		slot.state = FromHexLenient(j["State"].get<std::string>());
	if(j.contains("Arrangements") && j["Arrangements"].is_array())
		for(const Json& a : j["Arrangements"])
			if(a.is_object() && a.contains("Name") && a["Name"].is_string() && a.contains("State") &&
			   a["State"].is_string())
				slot.Put(a["Name"].get<std::string>(), FromHexLenient(a["State"].get<std::string>()));
	return slot;
}
