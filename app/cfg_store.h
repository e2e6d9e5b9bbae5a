#pragma once

// CFG_STORE: the configuration file (".cfg", the document's content) and the window-layout
// file (".lay") in the configuration folder: read at start, with what they held wrong kept
// until the log exists; written whole, the saves the network asks for gathered to at most
// one a second.

#include <QTimer>
#include <string>
#include <vector>

#include "app/core/window_layout.h"

class APP_DOC;
class APP_SERVICES;
class CLOCK;

class CFG_STORE {
public:
	// `folder` empty: the default configuration folder. A failed save is logged through
	// `services`.
	CFG_STORE(const std::string& folder, APP_DOC& doc, WINDOW_LAYOUT& layout, APP_SERVICES& services, CLOCK& clock);

	const std::string& Folder() const { return folder_; }
	// The file of this folder with `extension` (".cfg" or ".lay").
	std::string FilePath(const std::string& extension) const;

	// Removes what saves killed half-way left behind (the files themselves are always whole)
	// and reads both files.
	void Load();
	bool LoadCfg();
	bool LoadLayout();

	bool SaveCfg();
	// A save the network asked for: at once when the last one is a second old, else when
	// it is; saves asked for meanwhile go with it.
	void SaveCfgSoon();
	// Writes the save SaveCfgSoon left waiting, if any (at exit).
	void SaveWaitingCfg();
	bool SaveLayout();

	// The lines to log about the files read, once the log exists; each is given once.
	std::vector<std::string> TakeLoadReport();

	bool cfgRead = false; // a configuration file was read at start
	// Counts kept for tests: how often each file was written.
	int cfgSaves = 0;
	int layoutSaves = 0;

private:
	const std::string folder_;
	APP_DOC& doc_;
	WINDOW_LAYOUT& layout_;
	APP_SERVICES& services_;
	CLOCK& clock_;
	std::vector<std::string> loadReport_;
	std::string secretReport_; // stored secrets that could not be read, said once
	QTimer saveTimer_;         // a gathered save waiting
	qint64 lastSaveMs_ = -1;   // monotonic, of the last save of the configuration
};
