#pragma once

// The texts of the About box that are worked out rather than written.

#include <string>

// "Version %d.%02d": Version 1.02 for 1 and 2.
[[nodiscard]] std::string VersionText(int version, int revision);

// The compiler's build date ("Mar 18 2024", "Mar  8 2024") as the day, the English
// three-letter month and the year: "18 Mar 2024", "8 Mar 2024". Anything else is
// returned unchanged.
[[nodiscard]] std::string BuildDateText(const std::string& compilerDate);
