#include "tests/security/wycheproof.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "tests/support/temp_dir.h"

Json LoadWycheproof(const std::string& name)
{
	std::string path = std::string(FERROWICK_TESTDATA) + "/wycheproof/" + name;
	std::string text = ReadWholeFile(path);
	Json doc;
	if(text.empty() || !ParseJson(text, doc)) {
		ADD_FAILURE() << "cannot read " << path;
		return Json();
	}
	return doc;
}

std::string HexField(const Json& test, const char* key)
{
	return FromHexLenient(test.value(key, std::string()));
}
