#pragma once

// APP_SERVICES: what a feature controller needs of the application around it, and no more:
// message boxes, the window layout and its file, the configuration file, the manual and the
// event log. The main window provides them; tests give a recording stand-in, so that a
// controller runs without a main window. Plain C++.

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/window_layout.h"

class APP_SERVICES {
public:
	virtual ~APP_SERVICES() = default;

	// A message box of `kind` (a PROMPT_KIND); the button pressed, as QMessageBox numbers it.
	virtual int ShowPrompt(int kind, const std::string& title, const std::string& text) = 0;

	// The stored window placements and column widths, and the save of their file (false when
	// it failed; the failure is logged).
	virtual WINDOW_LAYOUT& Layout() = 0;
	virtual bool SaveLayout() = 0;

	// Writes the whole configuration file; false when it failed (the failure is logged).
	virtual bool SaveCfg() = 0;
	// A save the network asked for: gathered with others, at most one a second.
	virtual void SaveCfgSoon() = 0;

	// Opens the manual's window at `topic`.
	virtual void ShowManual(const std::string& topic) = 0;

	// One event-log line (see the free Log in base/shell.h).
	virtual void Log(const std::string& source, const std::string& type, const std::string& message,
	                 std::optional<std::int64_t> unixTime) = 0;
};
