/*
 * Tests following a growing sample file: each read returns the samples completed since the one
 * before. One tail is taken through appends, an unfinished line and a replaced file, so the steps
 * depend on their order; a second starts before its file exists.
 */
#include "charts/sample_tail.h"

#include <gtest/gtest.h>

#include <fstream>

#include "devices/sample_file.h"
#include "tests/support/temp_dir.h"

namespace {

void Append(const std::string& path, const std::string& text)
{
	// The temporary stream closes at the end of the statement, so the text is in the file before
	// the next read. Binary mode keeps line ends as given.
	std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

std::vector<double> Values(const std::vector<CHART_POINT>& points)
{
	std::vector<double> values;
	for(const CHART_POINT& p : points)
		values.push_back(p.Y);
	return values;
}

} // namespace

TEST(SampleTail, ReadsOnlyTheWholeLinesAddedSinceTheLastRead)
{
	TEMP_DIR dir;
	const std::string path = dir.File("Lamp#1-1.Data");
	WriteWholeFile(path, "2026-03-07 09:00:00\t1\n");
	SAMPLE_TAIL tail(path);
	EXPECT_TRUE(tail.ReadNew().empty()) << "what was there at the start is not new";

	Append(path, "2026-03-07 09:00:05\t2\n2026-03-07 09:00:06\tjunk\n2026-03-07 09:00:07\t3");
	const std::vector<CHART_POINT> added = tail.ReadNew();
	EXPECT_EQ(Values(added), (std::vector<double>{2})) << "the unreadable line is skipped, the open one waits";
	ASSERT_EQ(added.size(), 1u);
	CHART_POINT expected;
	ASSERT_TRUE(ParseSampleLine("2026-03-07 09:00:05\t2", expected));
	EXPECT_EQ(added[0], expected) << "with the time the file holds";
	Append(path, "\n");
	EXPECT_EQ(Values(tail.ReadNew()), (std::vector<double>{3})) << "the line once ended";
	EXPECT_TRUE(tail.ReadNew().empty());

	// The new file has 22 bytes against 91 before; that shrinking is what shows the replacement,
	// and its first sample is not reported.
	WriteWholeFile(path, "2026-03-07 10:00:00\t9\n");
	EXPECT_TRUE(tail.ReadNew().empty()) << "a replaced, shorter file is followed from its end";
	Append(path, "2026-03-07 10:00:01\t10\n");
	EXPECT_EQ(Values(tail.ReadNew()), (std::vector<double>{10}));

	SAMPLE_TAIL missing(dir.File("none.Data"));
	EXPECT_TRUE(missing.ReadNew().empty());
	WriteWholeFile(dir.File("none.Data"), "2026-03-07 10:00:00\t4\n");
	EXPECT_EQ(Values(missing.ReadNew()), (std::vector<double>{4})) << "a file made after the start is read whole";
}
