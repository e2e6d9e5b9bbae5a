#pragma once

// Shared check of the pretty printers: they only add and drop blanks and line feeds, so
// the text without them must stay the same.

#include <cstdlib>
#include <string>
#include <string_view>

inline std::string WithoutLayout(std::string_view text)
{
	std::string out;
	for(char c : text)
		if(c != ' ' && c != '\n')
			out += c;
	return out;
}

inline void CheckSameText(std::string_view in, std::string_view out)
{
	if(WithoutLayout(in) != WithoutLayout(out))
		std::abort();
}
