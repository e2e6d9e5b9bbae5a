// A control's values on their way to the statistics and the sample file, and back.

#include "devices/sample_file.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_shell.h"
#include "tests/support/temp_dir.h"

namespace {

DEVICE_CTRL Ctrl(const char* name, const char* node, int id = 2, bool store = true)
{
	DEVICE_CTRL c;
	c.ID = id;
	c.Cfg.Name = name;
	c.Cfg.Node = node;
	c.Cfg.StoreData = store;
	return c;
}

// The file is named by the control's Name, node and ids whatever the node display and the
// IPSO names; the names it had under those settings before are still listed for reading.
TEST(SampleFile, Names)
{
	TEMP_DIR dir;
	RECORDING_SHELL shell;
	shell.CfgFolder = dir.Path();
	struct ROW {
		DEVICE_CTRL ctrl;
		int device;
		std::vector<std::string> names;
	};
	const ROW rows[] = {
	    {Ctrl("Lamp", "/3311/0/5850"),
	     1,
	     {"Lamp (_3311_0_5850)#1-2.Data", "Lamp (_light_0_on off)#1-2.Data", "Lamp #1-2.Data"}},
	    {Ctrl("", "/a/b"), 1, {"(_a_b)#1-2.Data"}},
	    {Ctrl("Lamp", "/x", 5), 3, {"Lamp (_x)#3-5.Data", "Lamp #3-5.Data"}},
	    {Ctrl("K\xc3\xbc{x}/..\\", ""), 7, {"K__(x)____ ()#7-2.Data", "K__(x)____ #7-2.Data"}},
	};
	for(bool showNode : {false, true}) {
		shell.ShowCtrlNode = showNode;
		for(const ROW& r : rows) {
			SCOPED_TRACE(r.names[0] + (showNode ? " node shown" : " node hidden"));
			EXPECT_EQ(SampleFileName(r.ctrl, r.device), r.names[0]);
			EXPECT_EQ(SampleFileNames(r.ctrl, r.device), r.names);
			EXPECT_EQ(SampleFilePath(r.ctrl, r.device), dir.File(r.names[0]));
		}
	}
	// Two devices' controls of the same display name keep separate files.
	EXPECT_NE(SampleFilePath(Ctrl("Lamp", "/x"), 1), SampleFilePath(Ctrl("Lamp", "/x"), 2));
	EXPECT_NE(SampleFilePath(Ctrl("Lamp", "/x", 1), 1), SampleFilePath(Ctrl("Lamp", "/x", 2), 1));
}

// Switching the node display back and forth keeps one history: new samples go to one file,
// and the samples stored under the names the display settings gave the file before are
// read with them, none lost.
TEST(SampleFile, OneHistoryAcrossTheNamingSettings)
{
	TEMP_DIR dir;
	RECORDING_SHELL shell;
	shell.CfgFolder = dir.Path();
	FAKE_CLOCK clock;
	clock.SetLocal({2026, 5, 4, 12, 0, 0, 0});
	DEVICE_CTRL c = Ctrl("Lab humidity", "/3304/0/5700");
	// Earlier samples under the node-hidden name and the IPSO-named one.
	WriteWholeFile(dir.File("Lab humidity #2-2.Data"), "2026-05-04 09:00:00\t40\n2026-05-04 11:00:00\t42\n");
	WriteWholeFile(dir.File("Lab humidity (_3304_0_sensor value)#2-2.Data"), "2026-05-04 10:00:00\t41\n");
	ASSERT_EQ(SampleFileNames(c, 2)[1], "Lab humidity (_3304_0_sensor value)#2-2.Data");

	for(bool showNode : {false, true, false}) {
		shell.ShowCtrlNode = showNode;
		clock.Advance(60);
		AddSample(c, 2, 50 + showNode, 0, clock);
	}
	double hi = 0, lo = 0;
	std::vector<double> values;
	for(const CHART_POINT& p : ReadSamples(c, 2, hi, lo))
		values.push_back(p.Y);
	EXPECT_EQ(values, (std::vector<double>{40, 41, 42, 50, 51, 50}));
	EXPECT_EQ(hi, 51);
	EXPECT_EQ(lo, 40);
	// The earlier files are kept as they were.
	EXPECT_EQ(ReadWholeFile(dir.File("Lab humidity #2-2.Data")), "2026-05-04 09:00:00\t40\n2026-05-04 11:00:00\t42\n");
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

TEST(SampleFile, AddSampleFeedsStatisticsAndFile)
{
	TEMP_DIR dir;
	RECORDING_SHELL shell;
	shell.CfgFolder = dir.Path();
	shell.ShowCtrlNode = false;
	FAKE_CLOCK clock(1'800'000'000);
	DEVICE_CTRL c = Ctrl("Meter", "/m");
	AddSample(c, 4, 1234567, 0, clock);
	clock.Advance(10);
	AddSample(c, 4, 21.5, 0, clock);
	AddSample(c, 4, 7, clock.UnixNow() - 3600 * 3, clock); // a SenML record's time, out of order
	AddSample(c, 4, std::nan(""), 0, clock);               // ignored, but the last value
	EXPECT_TRUE(std::isnan(c.Value));

	LOCAL_TIME now = clock.LocalNow();
	int hour = now.hour;
	EXPECT_EQ(c.Averages.Slot(2, hour).Cnt, 2u);
	EXPECT_EQ(c.Averages.Slot(2, (hour + 21) % 24).Cnt, 1u);

	std::string text = ReadWholeFile(dir.File("Meter (_m)#4-2.Data"));
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
	EXPECT_NE(text.find("\t1234567\n"), std::string::npos);
	EXPECT_EQ(text.find("nan"), std::string::npos);

	double hi = 0, lo = 0;
	auto points = ReadSamples(c, 4, hi, lo);
	ASSERT_EQ(points.size(), 3u);
	EXPECT_EQ(points[0].Y, 7); // sorted by time
	EXPECT_EQ(points[1].Y, 1234567);
	EXPECT_EQ(points[2].Y, 21.5);
	EXPECT_EQ(points[2].X - points[1].X, 10);
	EXPECT_EQ(points[2].X, static_cast<double>(CivilSeconds(now)));
	EXPECT_EQ(hi, 1234567);
	EXPECT_EQ(lo, 7);
}

TEST(SampleFile, NothingWrittenWithoutStoreDataOrFolder)
{
	FAKE_CLOCK clock;
	{
		TEMP_DIR dir;
		RECORDING_SHELL shell;
		shell.CfgFolder = dir.Path();
		DEVICE_CTRL c = Ctrl("Off", "/o", 2, false);
		AddSample(c, 1, 5, 0, clock);
		EXPECT_EQ(c.Value, 5);
		EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
	}
	DEVICE_CTRL c = Ctrl("On", "/o");
	AddSample(c, 1, 5, 0, clock); // no shell: no configuration folder
	EXPECT_EQ(SampleFilePath(c, 1), "");
	double hi = 1, lo = 2;
	EXPECT_TRUE(ReadSamples(c, 1, hi, lo).empty());
	EXPECT_EQ(hi, 1);
	EXPECT_EQ(lo, 2);
}

TEST(SampleFile, NewSampleStartsItsOwnLine)
{
	const std::string sample = "2026-12-18 00:33:11\t20.5\n";
	struct CASE {
		const char* name;
		const char* before; // nullptr: no file
		std::string after;
	};
	const CASE cases[] = {
	    {"no file", nullptr, sample},
	    {"empty file", "", sample},
	    {"terminated last line", "2026-12-18 00:33:10\t2.5\n", "2026-12-18 00:33:10\t2.5\n" + sample},
	    {"unterminated last line", "2026-12-18 00:33:10\t2.5", "2026-12-18 00:33:10\t2.5\n" + sample},
	    {"line cut short", "2026-12-18 00:3", "2026-12-18 00:3\n" + sample},
	};
	FAKE_CLOCK clock;
	clock.SetLocal({2026, 12, 18, 0, 33, 11, 5});
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		TEMP_DIR dir;
		RECORDING_SHELL shell;
		shell.CfgFolder = dir.Path();
		shell.ShowCtrlNode = false;
		DEVICE_CTRL ctrl = Ctrl("T", "/t");
		const std::string path = SampleFilePath(ctrl, 1);
		if(c.before)
			WriteWholeFile(path, c.before);
		AppendSample(ctrl, 1, 20.5, 0, clock);
		EXPECT_EQ(ReadWholeFile(path), c.after);
		EXPECT_TRUE(shell.Lines.empty());
	}
}

// A write that fails (a full disk, a folder that is gone) is said once per control, not
// once per sample, and again only after a write has worked in between.
TEST(SampleFile, FailedWriteIsLoggedOnce)
{
	FAKE_CLOCK clock;
	TEMP_DIR dir;
	RECORDING_SHELL shell;
	shell.ShowCtrlNode = false;
	DEVICE_CTRL ctrl = Ctrl("T", "/t");
	auto failures = [&] {
		int n = 0;
		for(const LOG_LINE& l : shell.Lines)
			n += l.Type == "Failure" && l.Message.find("could not be written") != std::string::npos;
		return n;
	};

	shell.CfgFolder = dir.File("gone");
	for(int i = 0; i < 3; i++)
		AddSample(ctrl, 1, i, 0, clock);
	EXPECT_EQ(failures(), 1);
	EXPECT_TRUE(shell.Has("Sample file " + dir.File("gone/T (_t)#1-2.Data") +
	                      " could not be written: No such file or directory"));

	shell.CfgFolder = dir.Path();
	const std::string path = SampleFilePath(ctrl, 1);
	AddSample(ctrl, 1, 5, 0, clock);
	const std::string written = ReadWholeFile(path);
	ASSERT_FALSE(written.empty());
	{
		FILE_SIZE_LIMIT full(written.size()); // as a full disk: the file cannot grow
		ASSERT_TRUE(full.Ok());
		for(int i = 0; i < 3; i++)
			AddSample(ctrl, 1, 6 + i, 0, clock);
	}
	EXPECT_EQ(failures(), 2) << "again, since a write worked in between";
	EXPECT_TRUE(shell.Has("Sample file " + path + " could not be written: File too large"));
	EXPECT_EQ(ReadWholeFile(path), written);
	AddSample(ctrl, 1, 9, 0, clock);
	EXPECT_EQ(failures(), 2);
	double hi = 0, lo = 0;
	EXPECT_EQ(ReadSampleFile(path, hi, lo).size(), 2u);
}

TEST(SampleFile, ReadsUnorderedFileAndSkipsJunk)
{
	TEMP_DIR dir;
	WriteWholeFile(dir.File("s.Data"), "2026-03-09 10:15:30\t3\n"
	                                   "2026-03-09 10:15:29\t-2.5\r\n"
	                                   "garbage line without tab\n"
	                                   "\t2026-03-09 10:15:29 leading tab\n"
	                                   "short\t1\n"
	                                   "2026-13-09 10:15:29\t1\n"
	                                   "2026-03-09 25:15:29\t1\n"
	                                   "2026/03/09 10:15:29\t1\n"
	                                   "2026-03-09 10:15:31\tabc\n"
	                                   "2026-03-09 10:15:31\t5x\n"
	                                   "2026-03-09 10:15:31\tnan\n"
	                                   "\n"
	                                   "2026-03-09 10:15:30\t4\n"
	                                   "2025-12-31 23:59:59\t1e3");
	double hi = 0, lo = 0;
	auto p = ReadSampleFile(dir.File("s.Data"), hi, lo);
	LOCAL_TIME t{2026, 3, 9, 10, 15, 30, 1};
	std::vector<CHART_POINT> want = {
	    {static_cast<double>(CivilSeconds(LOCAL_TIME{2025, 12, 31, 23, 59, 59, 3})), 1000},
	    {static_cast<double>(CivilSeconds(t) - 1), -2.5},
	    {static_cast<double>(CivilSeconds(t)), 3},
	    {static_cast<double>(CivilSeconds(t)), 4}, // equal times keep their order
	};
	EXPECT_EQ(p, want);
	EXPECT_EQ(hi, 1000);
	EXPECT_EQ(lo, -2.5);

	hi = lo = 7;
	EXPECT_TRUE(ReadSampleFile(dir.File("missing.Data"), hi, lo).empty());
	EXPECT_EQ(hi, 7);
}

TEST(SampleFile, LineRoundTrip)
{
	LOCAL_TIME t{2026, 1, 2, 3, 4, 5, 5};
	for(double v : {0.0, -1.5, 1234567.0, 0.1 + 0.2, 1e300, -4.9e-324}) {
		std::string line = SampleLine(t, v);
		ASSERT_EQ(line.back(), '\n');
		CHART_POINT p;
		ASSERT_TRUE(ParseSampleLine(std::string_view(line).substr(0, line.size() - 1), p)) << line;
		EXPECT_EQ(p.Y, v);
		EXPECT_EQ(p.X, static_cast<double>(CivilSeconds(t)));
	}
	EXPECT_EQ(SampleLine(t, 21.5), "2026-01-02 03:04:05\t21.5\n");
}

} // namespace
