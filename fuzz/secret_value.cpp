// Stored secret values come from the configuration file: reading one must never crash, a
// damaged one reads as empty, and whatever reads must protect and read back to the same.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "security/crypto/secret_store.h"

namespace {

std::string folder;

void RemoveFolder()
{
	std::error_code ec;
	std::filesystem::remove_all(folder, ec);
}

SECRET_STORE& Store()
{
	static SECRET_STORE* store = [] {
		std::string pattern = (std::filesystem::temp_directory_path() / "ferrowick-fuzz-XXXXXX").string();
		if(!mkdtemp(pattern.data()))
			std::abort();
		folder = pattern;
		std::atexit(RemoveFolder);
		return new SECRET_STORE(folder);
	}();
	return *store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string stored(reinterpret_cast<const char*>(data), size);
	std::string plain;
	if(!Store().Reveal(stored, plain)) {
		if(!plain.empty())
			std::abort();
		return 0;
	}
	std::string again, back;
	if(!Store().Protect(plain, again) || again.rfind("prot1:", 0) != 0 || !Store().Reveal(again, back) || back != plain)
		std::abort();
	return 0;
}
