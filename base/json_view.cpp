#include "base/json_view.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include <simdjson.h>

#include "base/huge_pages.h"
#include "base/json_io.h"
#include "base/json_tree.h"
#include "base/utf8.h"

namespace dom = simdjson::dom;

static_assert(JSON_DOC::kPadding >= simdjson::SIMDJSON_PADDING);

namespace {

// A view, and the parser's element, array iterator and object iterator, are each a place
// in a parsed document: the document and an index into it.
struct PLACE {
	const void* doc;
	size_t index;
};

template <class T>
constexpr bool kSameForm = sizeof(T) == sizeof(PLACE) && std::is_trivially_copyable_v<T>;
static_assert(kSameForm<dom::element> && kSameForm<dom::array::iterator> && kSameForm<dom::object::iterator>);

template <class T>
T As(const void* doc, size_t index)
{
	return std::bit_cast<T>(PLACE{doc, index});
}

template <class T>
size_t IndexOf(const T& value)
{
	return std::bit_cast<PLACE>(value).index;
}

dom::element Element(const void* doc, size_t index)
{
	return As<dom::element>(doc, index);
}

} // namespace

JSON_KIND JSON_VIEW::Kind() const
{
	if(!doc_)
		return JSON_KIND::kAbsent;
	switch(Element(doc_, index_).type()) {
	case dom::element_type::ARRAY: return JSON_KIND::kArray;
	case dom::element_type::OBJECT: return JSON_KIND::kObject;
	case dom::element_type::INT64: return JSON_KIND::kInt;
	case dom::element_type::UINT64: return JSON_KIND::kUnsigned;
	case dom::element_type::DOUBLE: return JSON_KIND::kDouble;
	case dom::element_type::STRING: return JSON_KIND::kString;
	case dom::element_type::BOOL: return JSON_KIND::kBool;
	case dom::element_type::NULL_VALUE: return JSON_KIND::kNull;
	}
	return JSON_KIND::kNull;
}

bool JSON_VIEW::Bool() const
{
	bool value = false;
	return doc_ && !Element(doc_, index_).get_bool().get(value) && value;
}

std::int64_t JSON_VIEW::Int() const
{
	std::int64_t value = 0;
	if(!doc_ || Element(doc_, index_).get_int64().get(value))
		return 0;
	return value;
}

std::uint64_t JSON_VIEW::Unsigned() const
{
	std::uint64_t value = 0;
	if(!doc_ || Element(doc_, index_).get_uint64().get(value))
		return 0;
	return value;
}

double JSON_VIEW::Double() const
{
	double value = 0;
	if(!doc_ || Element(doc_, index_).get_double().get(value))
		return 0;
	return value;
}

std::string_view JSON_VIEW::String() const
{
	std::string_view value;
	if(!doc_ || Element(doc_, index_).get_string().get(value))
		return {};
	return value;
}

size_t JSON_VIEW::Size() const
{
	// The parser keeps counts up to 0xFFFFFF; a larger array or object is counted.
	size_t n = 0;
	switch(Kind()) {
	case JSON_KIND::kArray: n = dom::array(Element(doc_, index_)).size(); break;
	case JSON_KIND::kObject: n = dom::object(Element(doc_, index_)).size(); break;
	default: return 0;
	}
	if(n < 0xFFFFFF)
		return n;
	n = 0;
	for(JSON_CURSOR c = Items(); !c.Done(); c.Next())
		n++;
	return n;
}

JSON_VIEW JSON_VIEW::Find(std::string_view key) const
{
	if(Kind() != JSON_KIND::kObject)
		return {};
	dom::object object(Element(doc_, index_));
	JSON_VIEW found;
	for(auto it = object.begin(), end = object.end(); it != end; ++it)
		if(it.key_length() == key.size() && std::memcmp(it.key_c_str(), key.data(), key.size()) == 0)
			found = JSON_VIEW(doc_, IndexOf(it) + 1); // the value follows its key
	return found;
}

JSON_CURSOR JSON_VIEW::Items() const
{
	JSON_CURSOR c;
	JSON_KIND kind = Kind();
	if(kind == JSON_KIND::kArray) {
		dom::array array(Element(doc_, index_));
		c.at_ = IndexOf(array.begin());
		c.end_ = IndexOf(array.end());
	}
	else if(kind == JSON_KIND::kObject) {
		dom::object object(Element(doc_, index_));
		c.at_ = IndexOf(object.begin());
		c.end_ = IndexOf(object.end());
		c.object_ = true;
	}
	c.doc_ = doc_;
	return c;
}

void JSON_CURSOR::Next()
{
	if(object_) {
		auto it = As<dom::object::iterator>(doc_, at_);
		++it;
		at_ = IndexOf(it);
	}
	else {
		auto it = As<dom::array::iterator>(doc_, at_);
		++it;
		at_ = IndexOf(it);
	}
}

JSON_VIEW JSON_CURSOR::Value() const
{
	return JSON_VIEW(doc_, object_ ? at_ + 1 : at_);
}

std::string_view JSON_CURSOR::Key() const
{
	if(!object_)
		return {};
	auto it = As<dom::object::iterator>(doc_, at_);
	return {it.key_c_str(), it.key_length()};
}

Json JSON_VIEW::ToJson() const
{
	switch(Kind()) {
	case JSON_KIND::kBool: return Bool();
	case JSON_KIND::kInt: {
		// As the text parser stores them: integers from 0 up as unsigned.
		std::int64_t v = Int();
		return v >= 0 ? Json(static_cast<std::uint64_t>(v)) : Json(v);
	}
	case JSON_KIND::kUnsigned: return Unsigned();
	case JSON_KIND::kDouble: return Double();
	case JSON_KIND::kString: return std::string(String());
	case JSON_KIND::kArray: {
		Json out = Json::array();
		for(JSON_CURSOR c = Items(); !c.Done(); c.Next())
			out.push_back(c.Value().ToJson());
		return out;
	}
	case JSON_KIND::kObject: {
		// A key named twice keeps its first place and its last value.
		Json out = Json::object();
		for(JSON_CURSOR c = Items(); !c.Done(); c.Next())
			out[std::string(c.Key())] = c.Value().ToJson();
		return out;
	}
	default: return nullptr;
	}
}

struct JSON_DOC::IMPL {
	dom::parser parser;
	dom::element root;
	bool parsed = false;

	// Parses `text`, whose capacity holds kPadding more bytes; `text` comes back unchanged.
	bool Parse(std::string& text, size_t maxDepth, simdjson::error_code* why = nullptr)
	{
		parsed = false;
		size_t size = text.size();
		simdjson::error_code e = simdjson::SUCCESS;
		if(parser.max_depth() != maxDepth || parser.capacity() < size) {
			e = parser.allocate(size, maxDepth);
			// For each byte of text the first stage's structural indexes take 4 bytes, the
			// document's tape 8 and its strings up to 5/3.
			if(!e) {
				AdviseHugePages(parser.implementation->structural_indexes.get(), size * 4);
				AdviseHugePages(parser.doc.tape.get(), size * 8);
				AdviseHugePages(parser.doc.string_buf.get(), size * 5 / 3);
			}
		}
		if(!e) {
			text.append(kPadding, '\0'); // in place when the capacity holds it
			e = parser.parse(text.data(), size, false).get(root);
			text.resize(size);
		}
		if(why)
			*why = e;
		parsed = !e;
		return parsed;
	}
};

JSON_DOC::JSON_DOC() : impl_(std::make_unique<IMPL>()) {}

JSON_DOC::~JSON_DOC() = default;

// The parser counts nesting so that at this limit it refuses an object or array that is
// not empty one level earlier than the rules do: the fast pass takes part of what may be
// read, and the rest goes the slow way.
static constexpr size_t kFastDepth = kMaxJsonDepth;
static constexpr size_t kSlowDepth = kMaxJsonDepth + 1;

bool JSON_DOC::Parse(std::string& text, std::string* error)
{
	return impl_->Parse(text, kFastDepth) || ParseSlow(text, error);
}

bool JSON_DOC::Parse(std::string_view text, std::string* error)
{
	std::string padded;
	padded.reserve(text.size() + kPadding);
	padded.assign(text);
	return Parse(padded, error);
}

// What the fast pass did not take, under the rules of ParseJson: the nesting is checked,
// invalid UTF-8 replaced, and where the parser still refuses what those rules accept (a
// 65-bit integer, a byte-order mark) it reads the tree they build, written out again.
bool JSON_DOC::ParseSlow(std::string_view text, std::string* error)
{
	if(JsonNestingDepth(text) > kMaxJsonDepth) {
		if(error)
			*error = "nested too deeply";
		return false;
	}
	std::string again;
	again.reserve(text.size() + kPadding);
	if(IsValidUtf8(text))
		again.assign(text);
	else
		again = SanitizeUtf8(text);
	if(impl_->Parse(again, kSlowDepth))
		return true;
	Json tree;
	if(!ParseJson(again, tree, error))
		return false;
	again = DumpJson(tree, -1);
	again.reserve(again.size() + kPadding);
	simdjson::error_code why = simdjson::SUCCESS;
	if(impl_->Parse(again, kSlowDepth, &why))
		return true;
	if(error)
		*error = simdjson::error_message(why);
	return false;
}

JSON_VIEW JSON_DOC::Root() const
{
	if(!impl_->parsed)
		return {};
	PLACE place = std::bit_cast<PLACE>(impl_->root);
	return JSON_VIEW(place.doc, place.index);
}
