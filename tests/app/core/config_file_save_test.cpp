// Saving a configuration file: the text goes to the file in pieces while it is written,
// and the file is replaced only when the whole text is there.

#include "app/core/config_file.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

struct MANY {
	std::vector<std::string> names;
	std::vector<double> values;
	void Jsonize(JsonIO& io) { io("Names", names)("Values", values); }
};

MANY Many(size_t n)
{
	MANY m;
	for(size_t i = 0; i < n; i++) {
		m.names.push_back("Device \"" + std::to_string(i) + "\"");
		m.values.push_back(static_cast<double>(i) / 7);
	}
	return m;
}

size_t FilesIn(const std::string& folder)
{
	return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A file of many pieces holds the text gathered whole, with a final line end, readable by
// its owner only; reading it gives the same record.
TEST(ConfigFileSave, LargeFileWholeAndReadBack)
{
	TEMP_DIR dir;
	const std::string path = dir.File("x.cfg");
	MANY m = Many(60000); // a few pieces
	std::string error;
	ASSERT_TRUE(SaveJsonFile(
	    path, [&](JsonIO& io) { m.Jsonize(io); }, &error))
	    << error;
	const std::string text = ReadWholeFile(path);
	EXPECT_GT(text.size(), size_t{2} << 20) << "more than two pieces";
	EXPECT_TRUE(text == StoreAsText(m) + "\n");
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_EQ(FilesIn(dir.Path()), 1u);

	MANY back;
	CFG_LOAD_RESULT r = LoadJsonFile(
	    path, [&](JsonIO& io) { back.Jsonize(io); }, false);
	EXPECT_EQ(r.state, CFG_LOAD_RESULT::kRead) << r.error;
	EXPECT_EQ(back.names, m.names);
	EXPECT_EQ(back.values, m.values);
}

// A save that cannot write the whole text (a full disk, here the file size limit) says why
// and leaves the old file as it was, without a temporary file beside it.
TEST(ConfigFileSave, FailureHalfWayKeepsTheOldFile)
{
	TEMP_DIR dir;
	const std::string path = dir.File("x.cfg");
	MANY small = Many(3);
	ASSERT_TRUE(SaveJsonFile(path, [&](JsonIO& io) { small.Jsonize(io); }));
	const std::string before = ReadWholeFile(path);

	MANY large = Many(60000);
	std::string error;
	{
		FILE_SIZE_LIMIT limit(1 << 20);
		ASSERT_TRUE(limit.Ok());
		EXPECT_FALSE(SaveJsonFile(
		    path, [&](JsonIO& io) { large.Jsonize(io); }, &error));
	}
	EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
	EXPECT_EQ(ReadWholeFile(path), before);
	EXPECT_EQ(FilesIn(dir.Path()), 1u);

	EXPECT_FALSE(SaveJsonFile(
	    dir.File("missing/x.cfg"), [&](JsonIO& io) { small.Jsonize(io); }, &error));
	EXPECT_FALSE(error.empty());
}

} // namespace
