#include "app/core/access_keys.h"

#include <cctype>

namespace {

bool IsKeyChar(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

char Upper(char c)
{
	return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The position of the character a "&" marks; npos when none.
size_t MarkAt(const std::string& text)
{
	for(size_t i = 0; i + 1 < text.size(); i++) {
		if(text[i] != '&')
			continue;
		if(text[i + 1] != '&')
			return i + 1;
		i++; // "&&" shows one ampersand
	}
	return std::string::npos;
}

// The positions to try for a new key: the first letter of each word, then every other.
std::vector<size_t> Candidates(const std::string& text)
{
	std::vector<size_t> firsts, rest;
	for(size_t i = 0; i < text.size(); i++) {
		if(!IsKeyChar(text[i]) || (i > 0 && text[i - 1] == '&'))
			continue;
		const bool wordStart = i == 0 || !IsKeyChar(text[i - 1]);
		(wordStart ? firsts : rest).push_back(i);
	}
	firsts.insert(firsts.end(), rest.begin(), rest.end());
	return firsts;
}

} // namespace

char AccessKeyOf(const std::string& text)
{
	const size_t at = MarkAt(text);
	return at != std::string::npos && IsKeyChar(text[at]) ? Upper(text[at]) : 0;
}

std::vector<std::string> AssignAccessKeys(const std::vector<std::string>& texts)
{
	std::string taken;
	for(const std::string& text : texts)
		if(char key = AccessKeyOf(text))
			taken += key;
	std::vector<std::string> out = texts;
	for(std::string& text : out) {
		if(MarkAt(text) != std::string::npos)
			continue;
		for(size_t at : Candidates(text)) {
			const char key = Upper(text[at]);
			if(taken.find(key) != std::string::npos)
				continue;
			taken += key;
			text.insert(at, 1, '&');
			break;
		}
	}
	return out;
}
