#pragma once

// Text placed inside XML or HTML markup.

#include <string>
#include <string_view>

// EscapeMarkup: `text` with "&", "<", ">", the double and the single quote as entities, so
// that it reads as the same characters in element content and in quoted attributes.
std::string EscapeMarkup(std::string_view text);
