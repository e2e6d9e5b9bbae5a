/*
 * Feeds argument lists to ParseCommandLine and compares the three results. Arguments count from
 * left to right and manual= ends the pass: with "manual=/m", "-c", "test=t" noLoad stays false and
 * testScript empty, while a test= standing before manual= is kept.
 */
#include "app/core/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ArgumentTable)
{
	struct CASE {
		const char* name;
		std::vector<std::string> args;
		bool noLoad;
		// Surrounding quotes come off only when the value is longer than two characters: three
		// quotes leave one, but two stay as they are.
		std::string testScript;
		// Stays nullopt unless manual= is met; that name counts in lower case only, whereas TEST=
		// works like test=.
		std::optional<std::string> manual;
	};
	const CASE cases[] = {
	    {"nothing", {}, false, "", std::nullopt},
	    {"-c", {"-c"}, true, "", std::nullopt},
	    {"upper-case C is not the option", {"-C"}, false, "", std::nullopt},
	    {"-c with more after it is not the option", {"-cx"}, false, "", std::nullopt},
	    {"test= in upper case", {"TEST=x"}, false, "x", std::nullopt},
	    {"empty test= is ignored", {"test="}, false, "", std::nullopt},
	    {"quoted script path", {"test=\"my script.txt\""}, false, "my script.txt", std::nullopt},
	    {"two-character path kept with its quotes", {"test=\"\""}, false, "\"\"", std::nullopt},
	    {"one quote kept", {"test=\""}, false, "\"", std::nullopt},
	    {"three quotes become one", {"test=\"\"\""}, false, "\"", std::nullopt},
	    {"both -c and test=", {"-c", "test=run.txt"}, true, "run.txt", std::nullopt},
	    {"manual= with quotes", {"manual=\"/tmp/out dir\""}, false, "", "/tmp/out dir"},
	    {"manual= drops a leading control byte", {"manual=\x01/tmp/x"}, false, "", "/tmp/x"},
	    {"MANUAL= is not the option", {"MANUAL=/tmp/x"}, false, "", std::nullopt},
	    {"manual= ends the examination", {"manual=/m", "-c", "test=t"}, false, "", "/m"},
	    {"manual= after test= keeps the script", {"test=t", "manual=/m"}, false, "t", "/m"},
	    {"unknown arguments ignored", {"--verbose", "x"}, false, "", std::nullopt},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		COMMAND_LINE cl = ParseCommandLine(c.args);
		EXPECT_EQ(cl.noLoad, c.noLoad);
		EXPECT_EQ(cl.testScript, c.testScript);
		EXPECT_EQ(cl.manualFolder, c.manual);
	}
}

} // namespace
