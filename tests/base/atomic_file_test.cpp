#include "base/atomic_file.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(AtomicFile, ReplacesWholeAndKeepsMode)
{
	TEMP_DIR dir;
	std::string path = dir.File("x.cfg");
	ASSERT_TRUE(SaveFileAtomic(path, "first", nullptr, 0600));
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	ASSERT_TRUE(SaveFileAtomic(path, "second"));
	EXPECT_EQ(ReadWholeFile(path), "second");
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u) << "a replaced file keeps its mode";
	// No temporary file is left behind.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(AtomicFile, FailedSaveLeavesTheOldFileWhole)
{
	TEMP_DIR dir;
	std::string path = dir.File("x.cfg");
	ASSERT_TRUE(SaveFileAtomic(path, "precious"));
	// A folder where the file should go cannot be replaced by a file.
	std::string blocked = dir.File("sub");
	std::filesystem::create_directory(blocked);
	std::string error;
	EXPECT_FALSE(SaveFileAtomic(blocked, "data", &error));
	EXPECT_FALSE(error.empty());
	// A missing folder fails too, with a reason.
	EXPECT_FALSE(SaveFileAtomic(dir.File("missing/x.cfg"), "data", &error));
	EXPECT_EQ(ReadWholeFile(path), "precious");
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

	std::string out = "kept";
	EXPECT_FALSE(LoadFile(dir.File("nope"), out, &error));
	EXPECT_EQ(out, "kept");
}

} // namespace
