// Earlier log files are chosen by the user and may come from anywhere: reading must never
// crash, and every row read must write back as one line that reads as the same row, with
// TAB and CR turned into blanks.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/log_file.h"

static std::string Blanked(std::string text)
{
	for(char& c : text)
		if(c == '\t' || c == '\r' || c == '\n')
			c = ' ';
	return text;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	for(bool withSource : {true, false}) {
		for(const LOG_ENTRY& row : ReadLogLines(text, withSource)) {
			if(row.Time.empty())
				std::abort();
			const std::string_view source = row.Source;
			const std::string line = LogFileLine(row.Time, withSource ? &source : nullptr, row.Type, row.Data);
			const std::vector<LOG_ENTRY> again = ReadLogLines(line, withSource);
			const LOG_ENTRY expected{Blanked(row.Time), Blanked(row.Source), Blanked(row.Type), Blanked(row.Data)};
			if(again.size() != 1 || again[0] != expected)
				std::abort();
		}
	}
	return 0;
}
