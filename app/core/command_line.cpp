#include "app/core/command_line.h"

#include <strings.h>

static bool StartsWith(const std::string& s, const char* prefix, size_t n, bool ignoreCase)
{
	if(s.size() < n)
		return false;
	return ignoreCase ? strncasecmp(s.c_str(), prefix, n) == 0 : s.compare(0, n, prefix) == 0;
}

COMMAND_LINE ParseCommandLine(const std::vector<std::string>& args)
{
	COMMAND_LINE cl;
	for(const std::string& arg : args) {
		if(StartsWith(arg, "manual=", 7, false)) {
			std::string folder = arg.substr(7);
			if(!folder.empty() && static_cast<unsigned char>(folder[0]) <= 31)
				folder.erase(0, 1);
			if(!folder.empty() && folder.front() == '"')
				folder.erase(0, 1);
			if(!folder.empty() && folder.back() == '"')
				folder.pop_back();
			cl.manualFolder = folder;
			return cl;
		}
		if(arg == "-c")
			cl.noLoad = true;
		else if(StartsWith(arg, "test=", 5, true)) {
			std::string path = arg.substr(5);
			// Quotes are removed only from a path of three or more characters.
			if(path.size() >= 3) {
				if(path.front() == '"')
					path.erase(0, 1);
				if(!path.empty() && path.back() == '"')
					path.pop_back();
			}
			if(!path.empty())
				cl.testScript = path;
		}
	}
	return cl;
}
