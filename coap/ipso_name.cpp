/*
 * Finds names for numeric ids in a fixed table and rewrites texts with them. ReplaceIpsoIds copies
 * a text, cuts out each run of digits and has IpsoNameOfText turn it into a number, which IpsoName
 * looks up by binary search. A null name means the id is unknown, and the digits are then copied
 * as they were.
 */
#include "coap/ipso_name.h"

#include <algorithm>
#include <iterator>

namespace {

struct IPSO_ID {
	int id;
	const char* name;
};

// Sorted by id. The texts are the system's own, spelling included.
// clang-format off
constexpr IPSO_ID kIpsoNames[] = {
	{3200, "digital input"}, {3201, "digital output"}, {3202, "analogue input"},
	{3203, "analogue output"}, {3300, "sensor"}, {3303, "temperature sensor"},
	{3311, "light"}, {3316, "voltage"}, {3317, "current"}, {3318, "frequency"},
	{3328, "power"}, {3342, "on off switch"}, {5500, "digital input state"},
	{5534, "timer counter"}, {5541, "up counter"}, {5548, "level"},
	{5550, "digital output state"}, {5600, "analog input value"}, {5700, "sensor value"},
	{5750, "application type"}, {5850, "on off"}, {5851, "dimmer"}, {5852, "on time"},
	{5854, "off time"}, {9001, "name"}, {9002, "created at"}, {9003, "reference number"},
	{9019, "reachable state"}, {9020, "last seen"}, {9023, "NTP time server"},
	{9029, "version"}, {9030, "reboot"}, {9031, "reset"}, {9034, "firmware update"},
	{9054, "OTA up state"}, {9055, "gateway update progress"}, {9059, "current timestamp"},
	{9061, "commissioning mode"}, {9063, "authenication path"}, {9066, "OTA type"},
	{9069, "update accept timestamp"}, {9071, "gateway time source"}, {15001, "periferal"},
	{15002, "high speed link"}, {15004, "group"}, {15005, "scene"}, {15009, "switch"},
	{15011, "gateway"}, {15012, "gateway details"}, {15013, "light settings"},
};
// clang-format on

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

} // namespace

const char* IpsoName(long long id)
{
	// The search gives the first entry not below `id`, so 3304 lands on 3311 and the equality test
	// rejects it. A row added out of order could make ids unfindable.
	auto it = std::lower_bound(std::begin(kIpsoNames), std::end(kIpsoNames), id,
	                           [](const IPSO_ID& e, long long v) { return e.id < v; });
	return it != std::end(kIpsoNames) && it->id == id ? it->name : nullptr;
}

const char* IpsoNameOfText(std::string_view text)
{
	long long id = 0;
	// Stopping at a million prevents overflow. A longer run ends with a number far above the
	// largest id in the table, so it has no name; a text without leading digits gives 0, which has
	// none either.
	for(size_t i = 0; i < text.size() && IsDigit(text[i]) && id < 1'000'000; i++)
		id = id * 10 + (text[i] - '0');
	return IpsoName(id);
}

std::string ReplaceIpsoIds(std::string_view text, bool keepInQuotes, bool keepOutside)
{
	std::string out;
	out.reserve(text.size() + 16);
	bool quoted = false;
	bool underscore = false;
	size_t i = 0;
	while(i < text.size()) {
		char c = text[i];
		if(c == '"') {
			quoted = !quoted;
			underscore = false;
			out.push_back(c);
			i++;
			continue;
		}
		if(!IsDigit(c)) {
			underscore = c == '_';
			out.push_back(c);
			i++;
			continue;
		}
		// The whole run is taken at once, so the 3303 inside 33030 is not replaced.
		size_t end = i;
		while(end < text.size() && IsDigit(text[end]))
			end++;
		std::string_view number = text.substr(i, end - i);
		const char* name = nullptr;
		if(!underscore && !(quoted ? keepInQuotes : keepOutside))
			name = IpsoNameOfText(number);
		if(name)
			out += name;
		else
			out.append(number);
		// `underscore` needs no reset here: the next character is no digit and sets it anew.
		i = end;
	}
	return out;
}
