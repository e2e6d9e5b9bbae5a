// What the manual tells the user holds for the program: the BASIC reference describes every
// keyword and function the compiler knows and every message it can give, each code sample
// compiles and does what its text says, and every window label a topic names is on the
// window the topic serves.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "automation/basic.h"
#include "automation/basic_compiler.h"
#include "automation/basic_text.h"
#include "tests/automation/fake_devices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_shell.h"
#include "tests/ui/settings/manual_text.h"
#include "ui/settings/manual_source.h"

namespace {

TEST(ManualBasic, DescribesEveryKeywordAndFunction)
{
	const std::string topic = TopicText("BASIC");
	for(int i = 1; i < kBasicKeywordCount; i++) {
		const std::string word = kBasicKeywords[i];
		if(word.empty())
			continue;
		SCOPED_TRACE(word);
		// A row of the reference tables starts with the word's syntax.
		const bool row = topic.find("<tr><td><code>" + word + " ") != std::string::npos ||
		                 topic.find("<tr><td><code>" + word + "</code>") != std::string::npos;
		EXPECT_TRUE(row) << "no reference row for " << word;
	}
}

TEST(ManualBasic, EveryCompileMessageIsExplainedAndIsWhatTheCompilerSays)
{
	// A program that makes each message, and the message as the manual's table shows it.
	struct CASE {
		const char* program;
		const char* message;
	} cases[] = {
	    {"PRINT \"open\nEND", "Unterminated quote"},
	    {"10 PRINT 1", "Invalid line number"},
	    {"10: PRINT 1\n10: PRINT 2", "Label already exists"},
	    {"A = 1\nB = 2\nC = 3\nGOTO 20", "Missing label 20 called from line 4"},
	    {"= 1", "Miss placed symbol"},
	    {"A = 1 $", "Unknown symbol"},
	    {"\"Lamp\"", "Syntax error unknown keyword"},
	    {"PRNT 1", "Invalid statement"},
	    {"Sleep", "'Sleep' instruction missing parameter"},
	    {"IF A = 1 THEN IF B = 1 THEN C = 1", "Compound IF statement not permitted"},
	    {"IF A = 1 SetOn \"Lamp\"", "Expecting 'THEN'"},
	    {"FOR 5", "'FOR' instruction error"},
	    {"GOTO A", "'GOTO' needs a fixed line number"},
	    {"THEN", "Misplaced 'THEN' instruction"},
	    {"A = B = 1", "Invalid double assignment"},
	    {"B = (5 = A)", "Assignment to constant"},
	    {"A = B > 1", "Greater than operator used outside of IF"},
	    {"IF A << 1 THEN B = 1", "Double operator used"},
	    {"A = (1 + 2", "Unmatched brace"},
	    {"A = *", "Invalid parameter"},
	    {"A = 1.2.3", "Invalid number"},
	};
	const std::string topic = TopicText("BASIC");
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.program);
		BASIC_IMAGE image;
		std::string error;
		ASSERT_FALSE(BasicCompile(c.program, image, error));
		const std::string message = error.rfind("SYNTAX ERROR", 0) == 0 ? Between(error, "&", "&") : error;
		EXPECT_EQ(message, c.message) << error;
		EXPECT_NE(topic.find("<tr><td>" + std::string(c.message) + "</td>"), std::string::npos)
		    << "the manual does not explain " << c.message;
	}
}

TEST(ManualBasic, TheErrorExampleIsWhatTheCompilerShows)
{
	const std::vector<std::string> shown = Blocks(TopicText("BASIC"), "<pre class=\"message\">", "</pre>");
	ASSERT_EQ(shown.size(), 1u);
	// The example quotes the third line of a program, in double quotes, as its last line.
	const std::string quoted = shown[0].substr(shown[0].rfind('\n') + 1);
	ASSERT_GE(quoted.size(), 2u);
	BASIC_IMAGE image;
	std::string error;
	ASSERT_FALSE(BasicCompile("A = 1\nB = 2\n" + quoted.substr(1, quoted.size() - 2), image, error));
	EXPECT_EQ(BasicErrorText(error), shown[0]);
}

// Every sample of every topic compiles; run over a small device list that has the controls
// the samples name, each does what the text beside it says.
struct ManualSamples : ::testing::Test {
	FAKE_CLOCK clock;
	FAKE_DEVICES devices{&clock};
	RECORDING_SHELL log;

	std::vector<std::string> Samples()
	{
		std::vector<std::string> all;
		for(const MANUAL_TOPIC& topic : TheManual().topics)
			for(const std::string& block : Blocks(topic.text, "<pre>", "</pre>"))
				all.push_back(block);
		return all;
	}
	std::string Find(const char* words)
	{
		for(const std::string& s : Samples())
			if(s.find(words) != std::string::npos)
				return s;
		ADD_FAILURE() << "no sample holds " << words;
		return {};
	}
	// Runs `seconds` of 100 ms slices.
	void Run(BASIC& basic, int seconds)
	{
		for(int i = 0; i < seconds * 10; i++) {
			clock.AdvanceMs(100);
			basic.Tick();
		}
	}
};

TEST_F(ManualSamples, EveryOneCompiles)
{
	const std::vector<std::string> samples = Samples();
	EXPECT_GE(samples.size(), 3u);
	for(const std::string& sample : samples) {
		SCOPED_TRACE(sample);
		BASIC_IMAGE image;
		std::string error;
		EXPECT_TRUE(BasicCompile(sample, image, error)) << BasicErrorText(error);
	}
}

TEST_F(ManualSamples, TheThreeExamplesDoWhatTheirTextSays)
{
	devices.AddCtrl(devices.AddDevice(1, "Porch"), 11, "Porch lamp").state = 0;
	FAKE_DEVICE& lounge = devices.AddDevice(2, "Lounge");
	devices.AddCtrl(lounge, 21, "Lounge temperature");
	devices.AddCtrl(lounge, 22, "Lounge heater").state = 0;
	FAKE_CTRL& temperature = *devices.Ctrl(2, 21);
	std::string error;

	{
		BASIC basic(clock, devices);
		ASSERT_TRUE(basic.Load(Find("' porch lamp"), error)) << error;
		clock.SetLocal(LOCAL_TIME{2026, 12, 18, 19, 0, 0, 5});
		Run(basic, 1);
		EXPECT_EQ(devices.TakeValues(), std::vector<std::string>{"on"});
		clock.SetLocal(LOCAL_TIME{2026, 12, 19, 7, 0, 0, 6});
		Run(basic, 1);
		EXPECT_EQ(devices.TakeValues(), std::vector<std::string>{"off"});
	}
	{
		BASIC basic(clock, devices);
		ASSERT_TRUE(basic.Load(Find("Lounge heater"), error)) << error;
		temperature.value = 18;
		Run(basic, 1);
		EXPECT_EQ(devices.TakeValues(), std::vector<std::string>{"on"});
		temperature.value = 22;
		Run(basic, 30);
		EXPECT_TRUE(devices.TakeValues().empty()) << "checks once a minute, not sooner";
		Run(basic, 31);
		EXPECT_EQ(devices.TakeValues(), std::vector<std::string>{"off"});
	}
	{
		BASIC basic(clock, devices);
		ASSERT_TRUE(basic.Load(Find("DevCtrlCnt D"), error)) << error;
		log.Lines.clear();
		Run(basic, 1);
		EXPECT_EQ(log.Texts().size(), 2u);
		EXPECT_NE(log.Texts().at(1).find("Device 2: 2 controls"), std::string::npos) << log.Texts().at(1);
		Run(basic, 5);
		EXPECT_EQ(log.Texts().size(), 2u) << "prints every ten seconds";
	}
}

} // namespace
