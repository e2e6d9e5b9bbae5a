// The manual compiled into the program: every topic is reachable from the overview, the
// export gives a complete set of valid, linked pages whose pictures decode, and the help
// window follows the links.

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/support/next_dialog.h"
#include "tests/support/temp_dir.h"
#include "ui/settings/help_win.h"
#include "ui/settings/manual_source.h"

namespace {

namespace fs = std::filesystem;

// Builds a topic's full name: Link("Rules") is kManualPrefix followed by "Rules_en-us".
// MANUAL_TOPIC::name is stored without the prefix, so the two forms can't be compared directly.
std::string Link(const std::string& subject)
{
	return std::string(kManualPrefix) + subject + "_en-us";
}

// The subjects in the order GatherLinks must return them when it starts from the overview, which
// comes first itself. The comparison is between vectors, so moving a link in the manual's text
// means moving its entry here. The export test uses the same 21 entries as the list of expected
// pages.
const char* const kOrder[] = {"Overview",
                              "DeviceInfo",
                              "ManageDeviceControls",
                              "DeviceQuery",
                              "ManageDevices",
                              "ManageDevice",
                              "NetworksBeingScanned",
                              "BackgroundDiscoverySettings",
                              "DeviceCounts",
                              "AppSettings",
                              "Rules",
                              "BASIC",
                              "Logs",
                              "SQL",
                              "Routers",
                              "Tradfri",
                              "DeviceCharts",
                              "EditMap",
                              "ManageMaps",
                              "MulticastSettings",
                              "NetworksSettings"};

// Balanced elements, quoted attributes, the parts every page needs. Returns what is wrong.
std::string HtmlProblems(const std::string& page)
{
	// These elements have no end tag, so they must not go on the stack of open ones; otherwise the
	// next closing tag would seem to close the wrong element.
	static const std::set<std::string> kVoid = {"meta", "link", "img", "br", "hr", "input"};
	std::vector<std::string> open;
	// rfind with position 0 can match at the very start alone, which makes it a prefix test.
	if(page.rfind("<!DOCTYPE html>", 0) != 0)
		return "no doctype";
	// The search starts at 1 to pass over the "<" of the doctype, which has no end tag and would
	// stay on the stack.
	for(size_t at = page.find('<', 1); at != std::string::npos; at = page.find('<', at + 1)) {
		size_t end = page.find('>', at);
		if(end == std::string::npos)
			return "unclosed tag";
		std::string tag = page.substr(at + 1, end - at - 1);
		// An odd count means a missing quote, or a ">" inside a quoted value that cut the tag
		// short.
		if(std::count(tag.begin(), tag.end(), '"') % 2 != 0)
			return "odd quotes in <" + tag + ">";
		bool closing = !tag.empty() && tag[0] == '/';
		// The name runs from after any "/" to the first white space: "a href=..." gives "a", "/H2"
		// gives "H2". Without white space find_first_of returns npos, and substr cuts the
		// oversized length at the end of the tag.
		std::string name =
		    tag.substr(closing ? 1 : 0, tag.find_first_of(" \t\r\n", closing ? 1 : 0) - (closing ? 1 : 0));
		// Lower case lets <H2> be closed by </h2> and match kVoid. The unsigned char parameter
		// keeps bytes above 127 from reaching tolower as negative numbers, which is undefined.
		std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
		if(closing) {
			// A closing tag must match the element opened last, so <b><i></b></i> fails at </b>.
			if(open.empty() || open.back() != name)
				return "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
			open.pop_back();
		}
		else if(!kVoid.count(name))
			open.push_back(name);
	}
	if(!open.empty())
		return "<" + open.back() + "> left open";
	// These parts are searched for as exact text, so a different letter case or another attribute
	// on <html> counts as missing.
	for(const char* part : {"<html lang=\"en\">", "<head>", "<title>", "</title>", "<body>", "charset=utf-8"})
		if(page.find(part) == std::string::npos)
			return std::string("missing ") + part;
	return {};
}

TEST(Manual, EveryTopicIsReachableFromTheOverview)
{
	const MANUAL& manual = TheManual();
	ASSERT_EQ(manual.topics.size(), 21u);
	std::vector<std::string> expected;
	for(const char* subject : kOrder)
		expected.push_back(Link(subject));
	// The first expected entry is the overview's own link, because the walk includes its starting
	// topic.
	EXPECT_EQ(GatherLinks(manual, Link("Overview")), expected);
	for(const MANUAL_TOPIC& topic : manual.topics) {
		SCOPED_TRACE(topic.name);
		EXPECT_FALSE(topic.title.empty());
		if(topic.name != "Overview_en-us") {
			EXPECT_NE(topic.text.find("<a href=\"" + Link("Overview") + "\">Back to overview</a>"), std::string::npos);
		}
	}
}

TEST(Manual, ExportGivesLinkedValidPagesWithPictures)
{
	TEMP_DIR dir;
	// Everything below reads the exported files, so a failed export ends the test here.
	ASSERT_TRUE(ExportHtmlManual(TheManual(), dir.Path(), kManualPrefix, "Overview_en-us", "Dunmerrick Ferrowick"));
	const fs::path folder = dir.File("Manual");

	const std::string index = ReadWholeFile(dir.File("Manual.html"));
	EXPECT_EQ(HtmlProblems(index), "");
	// The index lies beside the folder, hence the "Manual/" in its one link; links inside the
	// pages are resolved against the folder itself.
	EXPECT_EQ(AttributeValues(index, "href"), std::vector<std::string>{"Manual/Overview_en-us.html"});

	std::set<std::string> pages;
	for(const auto& e : fs::directory_iterator(folder))
		if(e.path().extension() == ".html")
			pages.insert(e.path().filename().string());
	// Equal counts here, together with the lookup of each subject below, prove that no page is
	// missing and none is extra.
	EXPECT_EQ(pages.size(), std::size(kOrder));
	EXPECT_TRUE(fs::exists(folder / "format.css"));

	int pictures = 0;
	for(const char* subject : kOrder) {
		SCOPED_TRACE(subject);
		const std::string file = std::string(subject) + "_en-us.html";
		ASSERT_TRUE(pages.count(file));
		const std::string page = ReadWholeFile((folder / file).string());
		EXPECT_EQ(HtmlProblems(page), "");
		// The match includes the two tabs and the CRLF, so it also pins the layout and line ends
		// of the exported heading.
		EXPECT_NE(page.find("\t\t<H2>Dunmerrick Ferrowick</H2>\r\n"), std::string::npos);
		for(const std::string& href : AttributeValues(page, "href"))
			EXPECT_TRUE(fs::is_regular_file(folder / href)) << href << " does not resolve";
		for(const std::string& src : AttributeValues(page, "src")) {
			pictures++;
			// Naming the format makes Qt read the file as PNG instead of picking a format by
			// itself.
			QImage image;
			EXPECT_TRUE(image.load(QString::fromStdString((folder / src).string()), "PNG")) << src;
			EXPECT_FALSE(image.isNull()) << src;
		}
	}
	// Without this the picture checks would pass on an export that contains no pictures at all.
	EXPECT_GT(pictures, 0);
}

TEST(Manual, HelpWindowFollowsLinksAndKeepsItsHistory)
{
	HelpWin win(TheManual());
	// Topic names are case-sensitive: "overview" is not found although "Overview" exists.
	EXPECT_FALSE(win.ShowTopic(Link("overview")));
	ASSERT_TRUE(win.ShowTopic(Link("Overview")));
	EXPECT_EQ(win.windowTitle(), "Overview");
	QTextBrowser* text = Control<QTextBrowser>(win, "Text");
	ASSERT_NE(text, nullptr);
	EXPECT_TRUE(text->toPlainText().contains("Contents"));

	// Emitting the signal takes the place of a mouse click on the link.
	emit text->anchorClicked(QUrl(QString::fromStdString(Link("ManageDevices"))));
	EXPECT_EQ(win.windowTitle(), "Manage Devices");
	emit text->anchorClicked(QUrl("https://example.org/")); // nothing outside the manual
	EXPECT_EQ(win.CurrentTopic(), Link("ManageDevices"));
	// An unknown topic is refused and the window keeps showing the one it had.
	EXPECT_FALSE(win.ShowTopic(Link("Missing")));
	EXPECT_EQ(win.windowTitle(), "Manage Devices");

	// The history is now Overview, Manage Devices, with the window on the second. Back and Forward
	// move between the two. After the next Back, visiting Rules replaces Manage Devices, so
	// Forward has nowhere to go and Back returns to Overview.
	win.Back();
	EXPECT_EQ(win.windowTitle(), "Overview");
	win.Forward();
	EXPECT_EQ(win.windowTitle(), "Manage Devices");
	win.Back();
	ASSERT_TRUE(win.ShowTopic(Link("Rules"))); // a new visit drops the topics ahead
	win.Forward();
	EXPECT_EQ(win.windowTitle(), "Rules");
	win.Back();
	EXPECT_EQ(win.windowTitle(), "Overview");
}

} // namespace
