#pragma once

// Names of the IPSO / OMA LwM2M object and resource ids and of the gateway ids that
// devices use as path segments and JSON keys, for showing paths to the user.

#include <string>
#include <string_view>

// IpsoName: the name of an id ("temperature sensor" for 3303), or nullptr when it has
// none. The names are shown as they stand; the user interface translates them.
const char* IpsoName(long long id);

// IpsoNameOfText: IpsoName of the decimal number the text begins with.
const char* IpsoNameOfText(std::string_view text);

// ReplaceIpsoIds: a copy of `text` in which every decimal number that is a named id is
// replaced by its name ("/3303/0/5700" gives "/temperature sensor/0/sensor value").
// Numbers right after "_" stay; numbers inside double quotes stay when `keepInQuotes`,
// those outside when `keepOutside`.
std::string ReplaceIpsoIds(std::string_view text, bool keepInQuotes = false, bool keepOutside = false);
