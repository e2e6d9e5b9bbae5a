#include "tester/tester.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TESTER* theTester = nullptr;

static constexpr const char* kWorkingCopy = "TestScript.txt";

void TESTER::Open(const std::string& scriptPath, const std::string& logPath)
{
	log_ = std::fopen(logPath.c_str(), "w");
	std::error_code ec;
	if(!fs::is_regular_file(scriptPath, ec)) {
		if(log_) {
			std::fprintf(log_, "Test script %s does not exist\n", scriptPath.c_str());
			std::fclose(log_);
		}
		std::exit(-1);
	}
	fs::copy_file(scriptPath, kWorkingCopy, fs::copy_options::overwrite_existing, ec);
}

void TESTER::Start(QWidget*)
{
	active_ = true;
}

TESTER::~TESTER()
{
	active_ = false;
	std::error_code ec;
	fs::remove(kWorkingCopy, ec);
	if(log_)
		std::fclose(log_);
}
