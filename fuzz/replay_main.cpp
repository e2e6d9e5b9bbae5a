// Replays fuzz inputs without libFuzzer: every file named on the command line, and every
// file inside a named folder, is handed to the target once. Used by CTest to keep each
// seed corpus passing (under the sanitizers) in ordinary builds.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

static void RunFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(data.data(), data.size());
}

int main(int argc, char** argv)
{
	int count = 0;
	for(int i = 1; i < argc; i++) {
		std::filesystem::path p = argv[i];
		if(std::filesystem::is_directory(p)) {
			for(const auto& entry : std::filesystem::recursive_directory_iterator(p))
				if(entry.is_regular_file()) {
					RunFile(entry.path());
					count++;
				}
		}
		else {
			RunFile(p);
			count++;
		}
	}
	if(count == 0) {
		std::fprintf(stderr, "replay: no inputs found\n");
		return 1;
	}
	std::printf("replayed %d inputs\n", count);
	return 0;
}
