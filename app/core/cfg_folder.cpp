#include "app/core/cfg_folder.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

std::string ExecutableTitle()
{
	std::error_code ec;
	fs::path exe = fs::read_symlink("/proc/self/exe", ec);
	std::string title = ec ? std::string() : exe.stem().string();
	return title.empty() ? "ferrowick" : title;
}

static bool IsFolder(const std::string& path)
{
	struct stat st;
	return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DefaultCfgFolder()
{
	std::string base;
	const char* xdg = std::getenv("XDG_CONFIG_HOME");
	const char* home = std::getenv("HOME");
	if(xdg && *xdg == '/')
		base = xdg;
	else if(home && *home)
		base = IsFolder(std::string(home) + "/.config") ? std::string(home) + "/.config" : home;
	else
		base = fs::temp_directory_path().string();
	std::string folder = base + "/" + ExecutableTitle();
	mkdir(folder.c_str(), 0700);
	return folder;
}

std::string CfgFilePath(const std::string& folder, const std::string& extension)
{
	return folder + "/" + ExecutableTitle() + extension;
}
