#include "app/core/about_text.h"

#include <sstream>

#include "base/format.h"

std::string VersionText(int version, int revision)
{
	return Format("Version %d.%02d", version, revision);
}

std::string BuildDateText(const std::string& compilerDate)
{
	std::istringstream in(compilerDate);
	std::string month;
	int day = 0, year = 0;
	if(!(in >> month >> day >> year) || month.size() != 3 || day < 1 || day > 31)
		return compilerDate;
	return Format("%d %s %d", day, month, year);
}
