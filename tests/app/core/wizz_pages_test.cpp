// The assisted setup's pages: which resources it offers as controls and how, and what its
// page texts show of device and user texts and of the first start.

#include "app/core/wizz_pages.h"

#include <gtest/gtest.h>

#include <utility>

#include "devices/device.h"

namespace {

COAP_RESOURCE Resource(const std::string& path, bool observable, const std::string& rt = {},
                       const std::string& interface = {}, const std::string& unit = {})
{
	// The rt text is kept in Name, so it appears in a choice right after the path.
	COAP_RESOURCE r;
	r.Path = path;
	r.Observable = observable;
	r.Name = rt;
	r.Interface = interface;
	r.Unit = unit;
	return r;
}

bool Has(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

} // namespace

TEST(WizzPages, ChoicesAreTheOfferedResourcesWithTheirAttributes)
{
	struct CASE {
		const char* what;
		std::vector<COAP_RESOURCE> resources;
		bool useIpso;
		std::vector<WIZZ_CHOICE> choices;
	};
	// A choice text joins path, Name, Interface and Unit with single blanks and leaves out the
	// empty ones, so "/c" with only a unit reads "/c Cel". One observable resource is enough to
	// hide those that are not: /b drops out of the first case. A resource without a path is not
	// offered even when nothing is observable.
	const CASE cases[] = {
	    {"observable ones only, once any is observable",
	     {Resource("/a", true, "ticks", "clock"), Resource("/b", false), Resource("/c", true, "", "", "Cel"),
	      Resource("/d", true)},
	     true,
	     {{"/a ticks clock", "/a", ""}, {"/c Cel", "/c", "Cel"}, {"/d", "/d", ""}}},
	    {"every resource with a path when none is observable",
	     {Resource("", false, "core"), Resource("/x", false, "rt", "if", "%")},
	     true,
	     {{"/x rt if %", "/x", "%"}}},
	    {"IPSO ids named in the text, the path kept as it is",
	     {Resource("/3303/0/5700", true, "", "", "Cel")},
	     true,
	     {{"/temperature sensor/0/sensor value Cel", "/3303/0/5700", "Cel"}}},
	    {"no naming when the device does not use IPSO names",
	     {Resource("/3303/0/5700", true)},
	     false,
	     {{"/3303/0/5700", "/3303/0/5700", ""}}},
	    {"nothing without resources", {}, true, {}},
	};
	for(const CASE& c : cases) {
		DEVICE device;
		// The flag changes the shown text alone. With it, /3303/0/5700 reads as sensor names, but
		// the choice still carries the numeric path, which is the one the device knows.
		device.Cfg.UseIpso = c.useIpso;
		device.Resources = c.resources;
		const std::vector<WIZZ_CHOICE> choices = WizzChoices(device);
		EXPECT_EQ(choices, c.choices) << c.what;
		// The text is what leads back to a choice, so each one must be found at its own index.
		// With no resources this loop does not run, and the lookup below still has to give -1 for
		// an empty list.
		for(size_t i = 0; i < choices.size(); i++)
			EXPECT_EQ(FindWizzChoice(choices, choices[i].Text), static_cast<int>(i)) << c.what;
		EXPECT_EQ(FindWizzChoice(choices, "/elsewhere"), -1) << c.what;
	}
}

TEST(WizzPages, DeviceAndUserTextsShowLiterally)
{
	const std::string address = "<b>host</b>&co";
	// A comma parts the two links and semicolons part their attributes. The markup inside the
	// quoted title shows whether attribute values are escaped as well as the address.
	const std::string linkText = "</x>;title=\"<img src=x>\";rt=\"3303\",</y>;obs";
	const std::string pages[] = {
	    WizzConfirmPage(address, linkText), WizzDeviceNamePage(address, linkText),
	    WizzResourcePage(address),          WizzTypePage(address, linkText),
	    WizzCtrlNamePage(address),          WizzMorePage(address),
	    WizzFinishPage(true, address),
	};
	for(const std::string& page : pages) {
		EXPECT_TRUE(Has(page, "&lt;b&gt;host&lt;/b&gt;&amp;co")) << page;
		// Finding the escaped form does not rule out a second, raw copy elsewhere on the page, so
		// the raw tags are looked for separately.
		EXPECT_FALSE(Has(page, "<b>")) << page;
		EXPECT_FALSE(Has(page, "<img")) << page;
	}
	// The capabilities: one attribute group a line, IPSO ids named, quotes kept as text.
	const std::string confirm = WizzConfirmPage("10.0.0.1", linkText);
	EXPECT_TRUE(Has(confirm, "&lt;/x&gt;;<br>")) << confirm;
	EXPECT_TRUE(Has(confirm, "rt = &quot;temperature sensor&quot;")) << confirm;
	EXPECT_TRUE(Has(confirm, "&lt;/y&gt;;<br>&nbsp;&nbsp;&nbsp;&nbsp;obs")) << confirm;
}

TEST(WizzPages, FirstStartAndSupportLines)
{
	const std::string first = "This is the first time you have run this application.";
	EXPECT_TRUE(Has(WizzWelcomePage(true), first));
	EXPECT_FALSE(Has(WizzWelcomePage(false), first));
	EXPECT_TRUE(Has(WizzWelcomePage(false), "Would you like to begin with detecting IoT devices"));

	struct CASE {
		bool firstStart;
		const char* address;
		bool supportLine;
	};
	// The support line needs both a first start and an address; the last two rows each take one of
	// them away.
	const CASE cases[] = {
	    {true, "https://help.example/iot", true},
	    {true, "", false},
	    {false, "https://help.example/iot", false},
	};
	for(const CASE& c : cases) {
		const std::string page = WizzFinishPage(c.firstStart, c.address);
		EXPECT_TRUE(Has(page, "Assisted setup is now complete."));
		EXPECT_EQ(Has(page, "If you need further support please visit"), c.supportLine) << page;
		if(c.supportLine) {
			EXPECT_TRUE(Has(page, c.address)) << page;
		}
	}
}

TEST(WizzPages, NothingFoundPointsAtWhatHoldsHere)
{
	const std::string none = WizzFoundPage(0);
	EXPECT_TRUE(Has(none, "No devices where discovered."));
	EXPECT_FALSE(Has(none, "administrator")) << "no special rights are needed to discover";
	EXPECT_TRUE(Has(none, "firewall")) << none;
	EXPECT_TRUE(Has(none, "set up the devices manually"));
	// The count goes into the text when something was found, and the hint to set devices up by
	// hand then disappears.
	EXPECT_TRUE(Has(WizzFoundPage(3), "3 devices where discovered."));
	EXPECT_FALSE(Has(WizzFoundPage(3), "manually"));
}

TEST(WizzPages, AControlIsFirstNamedAfterItsResource)
{
	// The name is the last part of the path that is not empty, so the closing slash of "/a/b/" is
	// passed over. Text without a slash is kept whole.
	const std::pair<const char*, const char*> cases[] = {
	    {"/sensors/temp", "temp"}, {"/lamp", "lamp"}, {"/a/b/", "b"}, {"typed name", "typed name"}, {"", ""},
	};
	for(const auto& [path, name] : cases)
		EXPECT_EQ(WizzCtrlName(path), name) << path;
}
