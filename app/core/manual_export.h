#pragma once

#include <string>

// ExportHtmlManual writes the manual as HTML pages into `folder`/Manual; false when the
// folder cannot be written.
bool ExportHtmlManual(const std::string& folder, const std::string& topicPrefix, const std::string& startTopic,
                      const std::string& title);
