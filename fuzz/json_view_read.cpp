// Configuration files are read through views of a parsed document instead of a tree: for
// any text the document accepts what the tree parser accepts and refuses what it refuses,
// for the same reason, and every step through the views shows the values of the tree, each
// number of the same kind.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "base/json_view.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

void Same(const JSON_VIEW& v, const Json& t)
{
	switch(t.type()) {
	case Json::value_t::object: {
		Check(v.IsObject() && v.Size() >= t.size()); // a key given twice counts twice
		for(auto it = t.begin(); it != t.end(); ++it)
			Same(v.Find(it.key()), it.value());
		// Stepping through: the members as written, each key one the tree holds.
		size_t steps = 0;
		for(JSON_CURSOR c = v.Items(); !c.Done(); c.Next(), steps++)
			Check(t.contains(std::string(c.Key())));
		Check(steps >= t.size());
		break;
	}
	case Json::value_t::array: {
		Check(v.IsArray() && v.Size() == t.size());
		size_t i = 0;
		for(JSON_CURSOR c = v.Items(); !c.Done(); c.Next(), i++) {
			Check(i < t.size() && c.Key().empty());
			Same(c.Value(), t[i]);
		}
		Check(i == t.size());
		break;
	}
	case Json::value_t::string: Check(v.IsString() && v.String() == t.get_ref<const std::string&>()); break;
	case Json::value_t::boolean: Check(v.Kind() == JSON_KIND::kBool && v.Bool() == t.get<bool>()); break;
	case Json::value_t::number_unsigned: // the tree parser's integers from 0 up
		if(v.Kind() == JSON_KIND::kInt)
			Check(v.Int() >= 0 && static_cast<std::uint64_t>(v.Int()) == t.get<std::uint64_t>());
		else
			Check(v.Kind() == JSON_KIND::kUnsigned && v.Unsigned() == t.get<std::uint64_t>());
		break;
	case Json::value_t::number_integer: // written with a minus sign ("-0" too)
		Check(v.Kind() == JSON_KIND::kInt && v.Int() <= 0 && v.Int() == t.get<std::int64_t>());
		break;
	case Json::value_t::number_float:
		Check(v.Kind() == JSON_KIND::kDouble &&
		      std::bit_cast<std::uint64_t>(v.Double()) == std::bit_cast<std::uint64_t>(t.get<double>()));
		break;
	default: Check(v.IsNull()); break;
	}
	if(t.is_number())
		Check(v.IsNumber() &&
		      std::bit_cast<std::uint64_t>(v.Double()) == std::bit_cast<std::uint64_t>(t.get<double>()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	Json tree;
	std::string treeError;
	bool treeOk = ParseJson(text, tree, &treeError);
	JSON_DOC doc;
	std::string viewError;
	bool viewOk = doc.Parse(text, &viewError);
	Check(viewOk == treeOk && viewError == treeError && static_cast<bool>(doc.Root()) == viewOk);
	if(!viewOk)
		return 0;
	Same(doc.Root(), tree);
	Check(doc.Root().ToJson() == tree);
	return 0;
}
