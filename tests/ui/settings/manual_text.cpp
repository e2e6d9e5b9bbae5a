/*
 * Fetches topics from the compiled manual and cuts pieces out of their HTML by plain text search,
 * without parsing the markup. Blocks passes its pieces through DecodeEntities, whereas Between and
 * TopicText return the text as it stands.
 */
#include "tests/ui/settings/manual_text.h"

#include <gtest/gtest.h>

#include "ui/settings/manual_source.h"

std::string TopicText(const std::string& subject)
{
	const MANUAL_TOPIC* topic = TheManual().Find(std::string(kManualPrefix) + subject + "_en-us");
	EXPECT_NE(topic, nullptr) << "no topic " << subject;
	// EXPECT_NE records the failure but does not stop the test, so an empty string is returned
	// instead of reading through null.
	return topic ? topic->text : std::string();
}

std::string DecodeEntities(const std::string& text)
{
	static const std::pair<const char*, char> kEntities[] = {
	    {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}, {"&amp;", '&'}};
	std::string out;
	// One pass from left to right, and decoded output is not looked at again: "&amp;lt;" becomes
	// "&lt;", not "<". An unknown entity is copied character by character.
	for(size_t i = 0; i < text.size();) {
		bool matched = false;
		for(const auto& [entity, c] : kEntities)
			if(text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
				out += c;
				i += std::char_traits<char>::length(entity);
				matched = true;
				break;
			}
		if(!matched)
			out += text[i++];
	}
	return out;
}

std::vector<std::string> Blocks(const std::string& html, const std::string& open, const std::string& close)
{
	std::vector<std::string> out;
	// The search resumes behind the last closing mark, so an `open` inside a block is part of its
	// text and starts no block. A block without a closing mark ends the loop and is dropped.
	for(size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
		const size_t start = at + open.size();
		const size_t end = html.find(close, start);
		if(end == std::string::npos)
			break;
		out.push_back(DecodeEntities(html.substr(start, end - start)));
		at = end + close.size();
	}
	return out;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
	const size_t at = text.find(open);
	if(at == std::string::npos)
		return {};
	const size_t start = at + open.size();
	const size_t end = text.find(close, start);
	return end == std::string::npos ? std::string() : text.substr(start, end - start);
}
