#include "manual/manual_export.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <utility>

#include "base/markup.h"

namespace fs = std::filesystem;

const MANUAL_TOPIC* MANUAL::Find(std::string_view link) const
{
	std::string_view prefix = kManualPrefix;
	if(link.substr(0, prefix.size()) != prefix)
		return nullptr;
	std::string_view name = link.substr(prefix.size());
	for(const MANUAL_TOPIC& topic : topics)
		if(topic.name == name)
			return topic.text.empty() ? nullptr : &topic;
	return nullptr;
}

std::vector<std::string> AttributeValues(std::string_view html, std::string_view attribute)
{
	std::vector<std::string> values;
	const std::string key = " " + std::string(attribute) + "=\"";
	for(size_t at = html.find(key); at != std::string_view::npos; at = html.find(key, at)) {
		at += key.size();
		size_t end = html.find('"', at);
		if(end == std::string_view::npos)
			break;
		values.emplace_back(html.substr(at, end - at));
		at = end;
	}
	return values;
}

namespace {

void Gather(const MANUAL& manual, std::vector<std::string>& set, const std::string& link)
{
	if(std::find(set.begin(), set.end(), link) != set.end())
		return;
	const MANUAL_TOPIC* topic = manual.Find(link);
	if(!topic)
		return;
	set.push_back(link);
	for(const std::string& next : AttributeValues(topic->text, "href"))
		Gather(manual, set, next);
}

bool WriteFile(const fs::path& path, const std::string& content)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << content;
	out.close();
	return out.good();
}

using PAGE_LIST = std::vector<std::pair<std::string, std::string>>; // topic address, page file

// `text` with the value of every `attribute`="..." passed through `change`.
template <class CHANGE>
std::string ReplaceValues(const std::string& text, std::string_view attribute, CHANGE change)
{
	std::string out;
	const std::string key = " " + std::string(attribute) + "=\"";
	size_t from = 0;
	for(size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
		at += key.size();
		size_t end = text.find('"', at);
		if(end == std::string::npos)
			break;
		out.append(text, from, at - from);
		out += change(text.substr(at, end - at));
		from = at = end;
	}
	out.append(text, from, std::string::npos);
	return out;
}

bool TopicToHtml(const MANUAL& manual, const std::string& link, const PAGE_LIST& pages, const std::string& fileName,
                 const fs::path& outFolder, const std::string& heading)
{
	const MANUAL_TOPIC* topic = manual.Find(link);
	if(!topic)
		return true;
	bool ok = true;
	std::string body = ReplaceValues(topic->text, "href", [&](const std::string& target) {
		for(const auto& [address, file] : pages)
			if(address == target)
				return file;
		return target;
	});
	int picture = 0;
	body = ReplaceValues(body, "src", [&](const std::string& source) {
		auto found = manual.pictures.find(source);
		if(found == manual.pictures.end()) {
			ok = false;
			return source;
		}
		std::string name = fileName + "_" + std::to_string(picture++) + ".png";
		ok = WriteFile(outFolder / name, found->second) && ok;
		return name;
	});

	std::string page = "<!DOCTYPE html>\r\n"
	                   "<html lang=\"en\">\r\n"
	                   "\t<head>\r\n"
	                   "\t\t<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\r\n"
	                   "\t\t<meta name=\"ROBOTS\" content=\"NOINDEX, NOFOLLOW\">\r\n";
	page += "\t\t<title>" + EscapeMarkup(topic->title) + "</title>\r\n";
	page += "\t\t<link type=\"text/css\" rel=\"stylesheet\" href=\"format.css\">\r\n"
	        "\t</head>\r\n"
	        "\t<body>\r\n";
	page += "\t\t<H2>" + EscapeMarkup(heading) + "</H2>\r\n";
	page += body;
	if(!body.empty() && body.back() != '\n')
		page += "\r\n";
	page += "\t</body>\r\n</html>\r\n";

	std::string name = fs::path(fileName).filename().string();
	std::string ext = fs::path(name).extension().string();
	std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	if(ext != ".html" && ext != ".htm")
		name += ".html";
	return WriteFile(outFolder / name, page) && ok;
}

} // namespace

std::vector<std::string> GatherLinks(const MANUAL& manual, const std::string& link)
{
	std::vector<std::string> set;
	Gather(manual, set, link);
	return set;
}

bool ExportHtmlManual(const MANUAL& manual, const std::string& folder, const std::string& topicPrefix,
                      const std::string& startTopic, const std::string& heading)
{
	const fs::path outFolder = fs::path(folder) / "Manual";
	std::error_code ec;
	fs::create_directory(outFolder, ec);
	if(ec || !fs::is_directory(outFolder, ec))
		return false;

	std::string prefix = topicPrefix;
	if(!prefix.empty() && prefix.back() == '\\')
		prefix.back() = '/';
	if(prefix.empty() || prefix.back() != '/')
		prefix += '/';
	const std::string root = prefix + startTopic;

	PAGE_LIST pages = {{root, startTopic + ".html"}};
	for(const std::string& link : GatherLinks(manual, root)) {
		if(link == root || link.rfind("topic:", 0) != 0)
			continue;
		std::string name = link.rfind(prefix, 0) == 0 ? link.substr(prefix.size()) : link.substr(link.rfind('/') + 1);
		pages.emplace_back(link, name + ".html");
	}

	bool ok = manual.Find(root) != nullptr;
	for(const auto& [link, file] : pages)
		ok = TopicToHtml(manual, link, pages, file, outFolder, heading) && ok;
	ok = WriteFile(outFolder / "format.css", manual.style + "BODY {background-color:#C0C0C0;}\r\n") && ok;

	// The index beside the folder, named after it; its one link opens the first page.
	std::string index = "<!DOCTYPE html>\r\n"
	                    "<html lang=\"en\">\r\n"
	                    "\t<head>\r\n"
	                    "\t\t<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\r\n";
	index += "\t\t<title>" + EscapeMarkup(heading) + "</title>\r\n";
	index += "\t</head>\r\n"
	         "\t<body>\r\n";
	index += "<a href=\"Manual/" + EscapeMarkup(pages.front().second) + "\">Manual</a>\r\n";
	index += "\t</body>\r\n</html>\r\n";
	ok = WriteFile(fs::path(folder) / "Manual.html", index) && ok;
	return ok;
}
