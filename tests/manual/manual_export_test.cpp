// The manual's export as linked pages: which topics become pages, in what order, how links
// and pictures are written, and when the export reports failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "manual/manual_export.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Link(const std::string& name)
{
	return std::string(kManualPrefix) + name + "_en-us";
}

std::string A(const std::string& name)
{
	return "<a href=\"" + Link(name) + "\">" + name + "</a>";
}

// Start links to A twice, to itself, to a missing topic and to the web; A links to B and
// back to Start; B links to A; Empty has no text; Lone is linked from nowhere.
MANUAL SmallManual()
{
	MANUAL m;
	m.style = "p {margin:0}\r\n";
	m.pictures["shot.png"] = "PNGDATA";
	m.topics = {
	    {"Start_en-us", "Start <page>",
	     "<p>" + A("A") + A("A") + A("Start") + A("Missing") + A("Empty") +
	         "<a href=\"https://example.org/x\">web</a><img src=\"shot.png\" alt=\"x\"></p>"},
	    {"A_en-us", "Page A", "<p>" + A("B") + A("Start") + "<img src=\"shot.png\" alt=\"y\"></p>"},
	    {"B_en-us", "Page B", "<p>" + A("A") + "</p>"},
	    {"Empty_en-us", "Empty", ""},
	    {"Lone_en-us", "Lone", "<p>alone</p>"},
	};
	return m;
}

TEST(ManualExport, GatherLinksVisitsEachReachableTopicOnceDepthFirst)
{
	const MANUAL m = SmallManual();
	EXPECT_EQ(GatherLinks(m, Link("Start")), (std::vector<std::string>{Link("Start"), Link("A"), Link("B")}));
	EXPECT_EQ(GatherLinks(m, Link("B")), (std::vector<std::string>{Link("B"), Link("A"), Link("Start")}));
	EXPECT_TRUE(GatherLinks(m, Link("Missing")).empty());
	EXPECT_TRUE(GatherLinks(m, Link("Empty")).empty());
	EXPECT_EQ(m.Find(Link("start")), nullptr) << "topic names are compared exactly";
	EXPECT_EQ(m.Find("Start_en-us"), nullptr) << "only a topic address finds a topic";
}

TEST(ManualExport, WritesPagesIndexStyleAndPictures)
{
	TEMP_DIR dir;
	const MANUAL m = SmallManual();
	// A prefix ending in a backslash or in nothing still gives the same pages.
	for(const std::string prefix :
	    {"topic://Ferrowick/Manual/", "topic://Ferrowick/Manual\\", "topic://Ferrowick/Manual"}) {
		SCOPED_TRACE(prefix);
		fs::remove_all(dir.File("Manual"));
		ASSERT_TRUE(ExportHtmlManual(m, dir.Path(), prefix, "Start_en-us", "Ferrowick & Co"));

		std::vector<std::string> files;
		for(const auto& e : fs::directory_iterator(dir.File("Manual")))
			files.push_back(e.path().filename().string());
		std::sort(files.begin(), files.end());
		EXPECT_EQ(files, (std::vector<std::string>{"A_en-us.html", "A_en-us.html_0.png", "B_en-us.html",
		                                           "Start_en-us.html", "Start_en-us.html_0.png", "format.css"}));
		EXPECT_EQ(ReadWholeFile(dir.File("Manual/Start_en-us.html_0.png")), "PNGDATA");
		EXPECT_EQ(ReadWholeFile(dir.File("Manual/format.css")), "p {margin:0}\r\nBODY {background-color:#C0C0C0;}\r\n");

		const std::string start = ReadWholeFile(dir.File("Manual/Start_en-us.html"));
		EXPECT_EQ(start.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n\t<head>\r\n", 0), 0u);
		EXPECT_NE(start.find("\t\t<title>Start &lt;page&gt;</title>\r\n"), std::string::npos);
		EXPECT_NE(start.find("\t\t<H2>Ferrowick &amp; Co</H2>\r\n"), std::string::npos);
		// Links to pages point at their files; the rest stay as they were.
		EXPECT_EQ(AttributeValues(start, "href"),
		          (std::vector<std::string>{"format.css", "A_en-us.html", "A_en-us.html", "Start_en-us.html",
		                                    Link("Missing"), Link("Empty"), "https://example.org/x"}));
		EXPECT_EQ(AttributeValues(start, "src"), (std::vector<std::string>{"Start_en-us.html_0.png"}));
		EXPECT_EQ(start.substr(start.size() - 19), "\t</body>\r\n</html>\r\n");

		const std::string index = ReadWholeFile(dir.File("Manual.html"));
		EXPECT_NE(index.find("\r\n<a href=\"Manual/Start_en-us.html\">Manual</a>\r\n"), std::string::npos) << index;
	}
}

TEST(ManualExport, ReportsWhatItCouldNotWrite)
{
	TEMP_DIR dir;
	MANUAL m = SmallManual();
	// The given folder must exist: only "Manual" is created in it.
	EXPECT_FALSE(ExportHtmlManual(m, dir.File("missing/deeper"), kManualPrefix, "Start_en-us", "T"));
	EXPECT_FALSE(fs::exists(dir.File("missing")));

	// A picture the manual lacks fails the export, which still writes every page.
	m.pictures.clear();
	EXPECT_FALSE(ExportHtmlManual(m, dir.Path(), kManualPrefix, "Start_en-us", "T"));
	EXPECT_TRUE(fs::exists(dir.File("Manual/B_en-us.html")));
	EXPECT_TRUE(fs::exists(dir.File("Manual.html")));

	// A start topic that does not exist writes no page and is a failure.
	TEMP_DIR other;
	EXPECT_FALSE(ExportHtmlManual(SmallManual(), other.Path(), kManualPrefix, "Nothing_en-us", "T"));
	EXPECT_FALSE(fs::exists(other.File("Manual/Nothing_en-us.html")));
}

} // namespace
