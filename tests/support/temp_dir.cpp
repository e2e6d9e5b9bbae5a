#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TEMP_DIR::TEMP_DIR()
{
	std::string pattern = (std::filesystem::temp_directory_path() / "ferrowick-test-XXXXXX").string();
	if(!mkdtemp(pattern.data()))
		throw std::runtime_error("mkdtemp failed");
	path_ = pattern;
}

TEMP_DIR::~TEMP_DIR()
{
	std::error_code ec;
	std::filesystem::remove_all(path_, ec);
}

std::string ReadWholeFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << data;
}
