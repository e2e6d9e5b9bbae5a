#include "base/format.h"

std::string FormatArgs(std::string_view pattern, fmt::printf_args args)
{
	return fmt::vsprintf(pattern, args);
}
