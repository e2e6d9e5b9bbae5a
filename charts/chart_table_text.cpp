/*
 * Joins one row's cells into a line, quoting where needed for a comma and blanking awkward
 * characters for any other separator.
 */
#include "charts/chart_table_text.h"

std::string ChartTableLine(const std::vector<std::string_view>& cells, char separator)
{
	const bool csv = separator == ',';
	std::string line;
	for(std::size_t i = 0; i < cells.size(); i++) {
		if(i > 0)
			line += separator;
		const std::string_view cell = cells[i];
		if(csv) {
			if(cell.find_first_of(",\"\r\n") == std::string_view::npos) {
				line += cell;
				continue;
			}
			line += '"';
			for(char c : cell) {
				// The cell 5" comes out as "5""".
				if(c == '"')
					line += '"';
				line += c;
			}
			line += '"';
			continue;
		}
		for(char c : cell)
			line += c == separator || c == '\r' || c == '\n' ? ' ' : c;
	}
	line += csv ? "\r\n" : "\n";
	return line;
}
