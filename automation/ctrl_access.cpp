#include "automation/ctrl_access.h"

#include "base/format.h"

std::string NumberText(double value)
{
	if(value == 0)
		return "0"; // never "-0"
	return Format("%.15g", value);
}
