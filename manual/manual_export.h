#pragma once

// The manual: its topics as HTML fragments, the pictures they show and the style sheet,
// and the export that writes it as linked HTML pages into a folder.
//
// A topic links to another by the address kManualPrefix + the other's name; pictures are
// named by their file name in `pictures`.

#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kManualPrefix = "topic://Ferrowick/Manual/";

struct MANUAL_TOPIC {
	std::string name;  // subject + "_en-us"
	std::string title; // the help window's title while the topic is shown
	std::string text;  // the body as HTML
};

struct MANUAL {
	std::vector<MANUAL_TOPIC> topics;            // in their registration order
	std::map<std::string, std::string> pictures; // PNG bytes by file name
	std::string style;                           // rules shared by every page

	// The topic at `link` (a topic address, compared exactly); null for anything else
	// and for a topic without text.
	[[nodiscard]] const MANUAL_TOPIC* Find(std::string_view link) const;
};

// The value of every `attribute`="..." in `html`, in order (duplicates included).
[[nodiscard]] std::vector<std::string> AttributeValues(std::string_view html, std::string_view attribute);

// The start topic's address followed by every topic reachable from it by links, depth
// first in the order the links appear, each once. Addresses of missing topics and web
// addresses are left out.
[[nodiscard]] std::vector<std::string> GatherLinks(const MANUAL& manual, const std::string& link);

// Writes the pages reachable from `startTopic` into `folder`/Manual (created, one level
// deep), their pictures, "format.css", and beside that folder the index page
// "Manual.html". Every page carries `heading`. False when a file could not be written
// or a picture is missing; the export still writes everything else it can.
bool ExportHtmlManual(const MANUAL& manual, const std::string& folder, const std::string& topicPrefix,
                      const std::string& startTopic, const std::string& heading);
