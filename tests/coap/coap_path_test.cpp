// COAP_PATH against a std::string doing the same edits, across the inline/heap boundary.

#include "coap/coap_path.h"

#include <random>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Random edits, each applied to a path and to a string; after every step both hold the
// same text. Lengths wander around the inline room so that the text moves to the heap and
// back into a fresh path by copying and moving.
TEST(CoapPath, BehavesLikeAStringAcrossTheInlineRoom)
{
	std::mt19937 rng(7);
	auto pick = [&](unsigned n) { return static_cast<std::size_t>(rng() % n); };
	COAP_PATH path;
	std::string model;
	for(int step = 0; step < 5000; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step << " model \"" << model << "\"");
		const std::string piece(pick(20), static_cast<char>('a' + pick(26)));
		switch(pick(9)) {
		case 0:
			path = piece;
			model = piece;
			break;
		case 1:
			path += piece;
			model += piece;
			break;
		case 2:
			path.push_back('/');
			model.push_back('/');
			break;
		case 3: {
			// A piece of the path itself, appended: the growth must not lose it.
			const std::size_t from = pick(static_cast<unsigned>(model.size() + 1));
			path.append(path.view().substr(from));
			model.append(model.substr(from));
			break;
		}
		case 4: {
			const std::size_t from = pick(static_cast<unsigned>(model.size() + 1));
			path = path.view().substr(from);
			model = model.substr(from);
			break;
		}
		case 5: {
			COAP_PATH copy(path);
			path = copy;
			break;
		}
		case 6: {
			COAP_PATH moved(std::move(path));
			EXPECT_TRUE(path.empty()); // NOLINT(bugprone-use-after-move): a moved-from path is empty
			path = std::move(moved);
			break;
		}
		case 7:
			if(pick(8) == 0) {
				path.clear();
				model.clear();
			}
			break;
		default:
			if(model.size() > 200) {
				path = model.substr(0, 10);
				model = model.substr(0, 10);
			}
			break;
		}
		ASSERT_EQ(path.size(), model.size());
		ASSERT_EQ(path.view(), model);
		ASSERT_EQ(path.str(), model);
		ASSERT_EQ(path.empty(), model.empty());
	}
}

TEST(CoapPath, ComparesAndPrintsAsItsText)
{
	COAP_PATH a("/a/b");
	const COAP_PATH b(std::string_view("/a/b"));
	EXPECT_TRUE(a == b);
	EXPECT_TRUE(a == "/a/b");
	EXPECT_TRUE("/a/b" == a);
	EXPECT_TRUE(a == std::string("/a/b"));
	EXPECT_FALSE(a == "/a/b/");
	EXPECT_FALSE(a == "/a/c");
	// The bytes past the end of a text that was once longer play no part.
	a = "/a/bcd";
	a = "/a/b";
	EXPECT_TRUE(a == b);
	std::ostringstream os;
	os << a;
	EXPECT_EQ(os.str(), "/a/b");
}

} // namespace
