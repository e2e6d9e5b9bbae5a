#pragma once

#include <string>
#include <string_view>

#include <fmt/printf.h>

// The work of Format, compiled once rather than in every file that formats a message.
std::string FormatArgs(std::string_view pattern, fmt::printf_args args);

// Format fills a printf-style text ("%s", "%d", ...) the way the system's messages are
// written. Arguments are type-checked by fmt, so a std::string may stand for "%s".
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args)
{
	return FormatArgs(pattern, fmt::make_printf_args(args...));
}
