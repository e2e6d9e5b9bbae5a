#pragma once

// Reading the manual's topics as the tests need them: a topic's text by its subject, the
// blocks between two marks with the HTML entities decoded, and a span between two marks.

#include <string>
#include <vector>

// The HTML text of the topic `subject` + "_en-us"; the test fails when there is none.
std::string TopicText(const std::string& subject);
// `text` with &lt; &gt; &quot; &amp; and &nbsp; as the characters they stand for.
std::string DecodeEntities(const std::string& text);
// Every piece of `html` between `open` and the next `close`, decoded, in order.
std::vector<std::string> Blocks(const std::string& html, const std::string& open, const std::string& close);
// The text between the first `open` and the next `close`; empty when either is missing.
std::string Between(const std::string& text, const std::string& open, const std::string& close);
