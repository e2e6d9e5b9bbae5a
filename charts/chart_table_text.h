#pragma once

// The rows of a chart's data table as text, for the clipboard and for CSV files.

#include <string>
#include <string_view>
#include <vector>

// ChartTableLine: one row. With ',' the CSV form (RFC 4180): a cell holding a comma, a
// quote or a line break is put in quotes, its quotes doubled, and the line ends in CR LF.
// With any other separator (a tab for the clipboard) a separator or line break inside a
// cell becomes a space, and the line ends in LF.
std::string ChartTableLine(const std::vector<std::string_view>& cells, char separator);
