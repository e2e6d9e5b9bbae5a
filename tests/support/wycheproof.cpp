#include "tests/support/wycheproof.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "base/hex.h"
#include "base/json_tree.h"

bool WYCHEPROOF_CASE::HasFlag(const std::string& flag) const
{
	return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::vector<std::uint8_t> WYCHEPROOF_CASE::Bytes(const char* key) const
{
	const Json* v = nullptr;
	if(test.contains(key))
		v = &test[key];
	else if(group.contains(key))
		v = &group[key];
	if(!v || !v->is_string())
		return {};
	std::string bytes = FromHexLenient(v->get<std::string>());
	return {bytes.begin(), bytes.end()};
}

int WYCHEPROOF_CASE::Int(const char* key) const
{
	for(const Json* j : {&group, &test})
		if(j->contains(key) && (*j)[key].is_number_integer())
			return (*j)[key].get<int>();
	return -1;
}

std::string WYCHEPROOF_CASE::Name() const
{
	return "tcId " + std::to_string(tcId) + " (" + comment + ")";
}

std::vector<WYCHEPROOF_CASE> ReadWycheproof(const std::string& fileName)
{
	std::vector<WYCHEPROOF_CASE> cases;
	std::string text;
	Json doc;
	if(!LoadFile(std::string(FERROWICK_TESTDATA) + "/wycheproof/" + fileName, text) || !ParseJson(text, doc))
		return cases;
	if(!doc.is_object() || !doc.contains("testGroups") || !doc["testGroups"].is_array())
		return cases;
	for(const Json& group : doc["testGroups"]) {
		if(!group.is_object() || !group.contains("tests") || !group["tests"].is_array())
			continue;
		Json params = group;
		params.erase("tests");
		for(const Json& test : group["tests"]) {
			WYCHEPROOF_CASE c;
			c.group = params;
			c.test = test;
			c.tcId = test.value("tcId", 0);
			c.comment = test.value("comment", "");
			c.result = test.value("result", "");
			if(test.contains("flags") && test["flags"].is_array())
				for(const Json& f : test["flags"])
					if(f.is_string())
						c.flags.push_back(f.get<std::string>());
			cases.push_back(std::move(c));
		}
	}
	return cases;
}
