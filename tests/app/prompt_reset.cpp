// Every test of this program starts without scripted prompt answers: answers a test queued
// and never used would otherwise answer the next test's prompts when the whole program
// runs in one process.

#include <gtest/gtest.h>

#include "ui/common/prompt.h"

namespace {

class PROMPT_RESET : public ::testing::EmptyTestEventListener {
	void OnTestStart(const ::testing::TestInfo&) override { ResetPrompts(); }
};

const bool installed = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new PROMPT_RESET);
	return true;
}();

} // namespace
