#pragma once

// The command line of the application:
//   manual=FOLDER   write the manual as HTML into FOLDER/Manual and end
//   -c              start without loading the stored configuration and window layout
//   test=SCRIPT     run the GUI test script SCRIPT; the configuration folder becomes
//                   ./Test
// Arguments are examined in order; "manual=" ends the examination.

#include <optional>
#include <string>
#include <vector>

struct COMMAND_LINE {
	bool noLoad = false;                     // "-c"
	std::string testScript;                  // from "test=" seen before any "manual="
	std::optional<std::string> manualFolder; // from "manual="
};

// ParseCommandLine reads `args` (the program name excluded).
COMMAND_LINE ParseCommandLine(const std::vector<std::string>& args);
