#pragma once

// Update catalogues as the server sends them, and the messages a comparison gives, shared
// by the catalogue tests and the update checker's.

#include <initializer_list>
#include <string>

#include "base/format.h"

inline std::string Entry(const char* pid, int version, int revision, const char* os, const char* file)
{
	return Format(
	    R"({"Name": "Ferrowick", "PID": "%s", "Version": %d, "Revision": %d, "OperatingSystem": "%s", "File": "%s"})",
	    pid, version, revision, os, file);
}

inline std::string Catalogue(std::initializer_list<std::string> entries)
{
	std::string list;
	for(const std::string& e : entries)
		list += (list.empty() ? "" : ", ") + e;
	return R"({"Products": [)" + list + "]}";
}

// The query the checker of this test build (product F, version 1.04, Linux) sends.
inline constexpr char kQuery[] = "/versions.json?PID=F;OS=LinuxOS;V=1;R=4";

inline const std::string kNewVersion =
    "New version 2.01 of the software is available.&Current version is 1.04.&&Do you want to install it?";
inline const std::string kNewRevision =
    "New revision 1.07 of the software is available.&Current version is 1.04.&&Do you want to install it?";
inline const std::string kLatest = "This is the latest version 1.04 of the software.";
inline const std::string kNoInfo = "Unable to get version information from web site!";
