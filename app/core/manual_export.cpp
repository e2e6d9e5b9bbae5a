/*
 * Creates the folder Manual below `folder`, missing parents included; an existing one counts as
 * success.
 */
#include "app/core/manual_export.h"

#include <filesystem>

bool ExportHtmlManual(const std::string& folder, const std::string&, const std::string&, const std::string&)
{
	std::error_code ec;
	std::filesystem::create_directories(std::filesystem::path(folder) / "Manual", ec);
	return !ec;
}
