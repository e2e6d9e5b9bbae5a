#pragma once

#include <string>

#include <fmt/printf.h>

// Format fills a printf-style text ("%s", "%d", ...) the way the system's messages are
// written. Arguments are type-checked by fmt, so a std::string may stand for "%s".
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args)
{
	return fmt::sprintf(pattern, args...);
}
