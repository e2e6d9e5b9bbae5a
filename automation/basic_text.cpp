/*
 * Stateless string conversions: line ends become line feeds for editing, CR LF is put back for
 * storing, and a compile error is split into lines.
 */
#include "automation/basic_text.h"

std::string BasicEditorText(const std::string& stored)
{
	std::string out;
	out.reserve(stored.size());
	for(size_t i = 0; i < stored.size(); i++) {
		if(stored[i] != '\r') {
			out += stored[i];
			continue;
		}
		out += '\n';
		// Skips the LF of a CR LF pair, so "a\r\nb" gives one line break, not two.
		if(i + 1 < stored.size() && stored[i + 1] == '\n')
			i++;
	}
	return out;
}

std::optional<std::string> BasicTextFromEditor(const std::string& stored, const std::string& shown,
                                               const std::string& edited)
{
	if(edited == shown)
		return std::nullopt;
	const size_t end = stored.find_first_of("\r\n");
	// A lone CR as last byte compares as one character, so it does not count as CR LF.
	const bool crlf = end != std::string::npos && stored.compare(end, 2, "\r\n") == 0;
	if(!crlf)
		return edited;
	std::string out;
	out.reserve(edited.size() + edited.size() / 16);
	for(char ch : edited) {
		if(ch == '\n')
			out += '\r';
		out += ch;
	}
	return out;
}

std::string BasicErrorText(const std::string& error)
{
	// "SYNTAX ERROR parsing file on line %d at %d&message&"source"": the message never holds
	// "&", so the first two are the separators.
	std::string out = error;
	size_t at = 0;
	for(int n = 0; n < 2; n++) {
		// The search can resume at the same index because that "&" is already overwritten.
		at = out.find('&', at);
		if(at == std::string::npos)
			break;
		out[at] = '\n';
	}
	return out;
}
