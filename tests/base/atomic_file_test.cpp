#include "base/atomic_file.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fifo_watch.h"
#include "tests/support/file_size_limit.h"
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

// Only a regular file is read: a FIFO in its place is refused at once instead of holding
// the reader until something writes to it, and so are a folder and a device.
TEST(AtomicFile, LoadFileReadsOnlyRegularFiles)
{
	TEMP_DIR dir;
	WriteWholeFile(dir.File("plain"), "text");
	ASSERT_EQ(symlink(dir.File("plain").c_str(), dir.File("link").c_str()), 0);
	FIFO_WATCH fifo(dir.File("fifo"));
	ASSERT_TRUE(fifo.Made());
	std::filesystem::create_directory(dir.File("folder"));
	struct CASE {
		const char* name;
		std::string path;
		bool read;
	};
	const CASE cases[] = {
	    {"regular file", dir.File("plain"), true},
	    {"link to a regular file", dir.File("link"), true},
	    {"FIFO without a writer", dir.File("fifo"), false},
	    {"folder", dir.File("folder"), false},
	    {"device", "/dev/zero", false},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		std::string out = "kept", error;
		bool read = false;
		EXPECT_TRUE(fifo.EndsByItself([&] { read = LoadFile(c.path, out, &error); }));
		EXPECT_EQ(read, c.read) << error;
		EXPECT_EQ(out, c.read ? "text" : "kept");
		if(!c.read) {
			EXPECT_NE(error.find(c.path), std::string::npos) << error;
		}
	}
}

std::set<std::string> FilesIn(const std::string& folder)
{
	std::set<std::string> names;
	for(const auto& e : std::filesystem::directory_iterator(folder))
		names.insert(e.path().filename().string());
	return names;
}

// Written in pieces, the file replaces the old one only at Commit, whole; a file left
// without Commit, or one whose write failed, is removed and the old one stays.
TEST(AtomicFile, WrittenInPieces)
{
	TEMP_DIR dir;
	const std::string path = dir.File("x.cfg");
	ASSERT_TRUE(SaveFileAtomic(path, "old", nullptr, 0640));
	// Enough pieces for the write-back to be started on the way.
	const std::string piece(3 << 20, 'p');
	std::string expected;
	{
		ATOMIC_FILE file;
		ASSERT_TRUE(file.Open(path, 0600));
		for(int i = 0; i < 4; i++) {
			ASSERT_TRUE(file.Write(piece)) << file.Error();
			ASSERT_TRUE(file.Write(std::to_string(i)));
			expected += piece + std::to_string(i);
			EXPECT_EQ(ReadWholeFile(path), "old") << "not in place before Commit";
		}
		ASSERT_TRUE(file.Commit()) << file.Error();
		EXPECT_TRUE(file.Error().empty());
	}
	EXPECT_TRUE(ReadWholeFile(path) == expected);
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's mode";
	EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"x.cfg"});

	{
		ATOMIC_FILE abandoned;
		ASSERT_TRUE(abandoned.Open(path));
		ASSERT_TRUE(abandoned.Write("half"));
		EXPECT_EQ(FilesIn(dir.Path()).size(), 2u) << "the temporary file";
	}
	EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"x.cfg"});
	EXPECT_TRUE(ReadWholeFile(path) == expected);

	ATOMIC_FILE nowhere;
	EXPECT_FALSE(nowhere.Open(dir.File("missing/x.cfg")));
	EXPECT_FALSE(nowhere.Error().empty());
	EXPECT_FALSE(nowhere.Write("data"));
	EXPECT_FALSE(nowhere.Commit());
}

// A write that fails half way (the file size limit stands in for a full disk) fails the
// whole save with the reason, leaves the old file and no temporary one.
TEST(AtomicFile, FailedWriteOnTheWayKeepsTheOldFile)
{
	TEMP_DIR dir;
	const std::string path = dir.File("x.cfg");
	ASSERT_TRUE(SaveFileAtomic(path, "old"));
	ATOMIC_FILE file;
	{
		FILE_SIZE_LIMIT limit(1 << 20);
		ASSERT_TRUE(limit.Ok());
		ASSERT_TRUE(file.Open(path));
		EXPECT_TRUE(file.Write(std::string(600000, 'a')));
		EXPECT_FALSE(file.Write(std::string(600000, 'b')));
		EXPECT_FALSE(file.Write("c")) << "nothing after a failure";
		EXPECT_FALSE(file.Commit());
	}
	EXPECT_NE(file.Error().find("cannot write"), std::string::npos) << file.Error();
	EXPECT_EQ(ReadWholeFile(path), "old");
	EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"x.cfg"});
}

// A process killed in the middle of saves leaves at most its temporary file, which the
// next start removes; the file itself is always one whole version.
TEST(AtomicFile, KilledSavesLeaveNothingAfterTheNextStart)
{
	TEMP_DIR dir;
	const std::string path = dir.File("x.cfg");
	const std::string a(200000, 'a'), b(200000, 'b');
	ASSERT_TRUE(SaveFileAtomic(path, a));
	for(int round = 0; round < 12; round++) {
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if(child == 0) {
			for(int i = 0;; i++)
				(void)SaveFileAtomic(path, i % 2 ? a : b);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 5));
		kill(child, SIGKILL);
		int status = 0;
		waitpid(child, &status, 0);
		RemoveStaleSaves(path);
		EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"x.cfg"}) << "round " << round;
		std::string now = ReadWholeFile(path);
		EXPECT_TRUE(now == a || now == b) << "round " << round;
	}
}

// Only the names a save makes are removed; everything else in the folder stays.
TEST(AtomicFile, StaleSavesAreRecognisedByTheirExactName)
{
	TEMP_DIR dir;
	const std::string path = dir.File("x.cfg");
	const char* removed[] = {"x.cfg.saving-a1B2c3", "x.cfg.saving-ZZZZZZ"};
	const char* kept[] = {"x.cfg",
	                      "x.cfg.backup",
	                      "x.cfg.bad",
	                      "x.cfg.saving-abc",
	                      "x.cfg.saving-abcdefg",
	                      "x.cfg.saving-ab.def",
	                      "y.cfg.saving-a1B2c3",
	                      "x.lay.saving-a1B2c3"};
	for(const char* name : removed)
		WriteWholeFile(dir.File(name), "partial");
	for(const char* name : kept)
		WriteWholeFile(dir.File(name), "keep");
	// A link of the pattern goes; what it points to stays.
	std::filesystem::create_directory(dir.File("elsewhere"));
	WriteWholeFile(dir.File("elsewhere/target"), "keep");
	std::filesystem::create_symlink(dir.File("elsewhere/target"), dir.File("x.cfg.saving-LINKED"));

	EXPECT_EQ(RemoveStaleSaves(path), 3);
	std::set<std::string> left(std::begin(kept), std::end(kept));
	left.insert("elsewhere");
	EXPECT_EQ(FilesIn(dir.Path()), left);
	EXPECT_EQ(ReadWholeFile(dir.File("elsewhere/target")), "keep");
	EXPECT_EQ(RemoveStaleSaves(dir.File("missing/x.cfg")), 0);
}

} // namespace
