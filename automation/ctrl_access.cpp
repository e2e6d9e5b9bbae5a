#include "automation/ctrl_access.h"

#include <cmath>

#include "base/format.h"

std::string NumberText(double value)
{
	if(value == 0)
		return "0"; // never "-0"
	if(std::isnan(value))
		return "nan";
	return Format("%.15g", value);
}
