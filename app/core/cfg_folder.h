#pragma once

#include <string>

// The executable's file title: its file name without folder and extension ("ferrowick").
std::string ExecutableTitle();

// DefaultCfgFolder: $XDG_CONFIG_HOME (else ~/.config, else $HOME) / the executable title.
// The folder is created when missing (one level; a failure is not reported).
std::string DefaultCfgFolder();

// CfgFilePath: `folder` / the executable title + `extension` (".cfg" or ".lay").
std::string CfgFilePath(const std::string& folder, const std::string& extension);
