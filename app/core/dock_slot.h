#pragma once

// What the "DockingWin" slot holds: the main window's current dock arrangement and the
// arrangements the user saved by name from the View menu. Qt's own state bytes go inside;
// a slot that holds bare state bytes (no arrangements saved yet) reads as the current
// arrangement alone.

#include <string>
#include <utility>
#include <vector>

struct DOCK_SLOT {
	std::string state;                                      // toolkit state bytes
	std::vector<std::pair<std::string, std::string>> named; // name, state bytes

	// The arrangement saved under `name`, or nullptr.
	const std::string* Find(const std::string& name) const;
	// Saves `bytes` under `name`, replacing an arrangement of that name.
	void Put(const std::string& name, const std::string& bytes);
	bool Remove(const std::string& name);
};

std::string EncodeDockSlot(const DOCK_SLOT& slot);
DOCK_SLOT DecodeDockSlot(const std::string& text);
