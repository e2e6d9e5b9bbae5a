#include "base/json_io.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/utf8.h"

JsonIO JsonIO::Reader(const JSON_VIEW& in)
{
	return JsonIO(std::make_shared<State>(), &in, nullptr);
}

JsonIO JsonIO::Reader(const Json& in)
{
	auto state = std::make_shared<State>();
	state->doc = std::make_unique<JSON_DOC>();
	std::string error;
	JSON_VIEW root;
	if(state->doc->Parse(DumpJson(in, -1), &error))
		root = state->doc->Root();
	JsonIO io(std::move(state), &root, nullptr);
	if(!root)
		io.Fail(error); // nested too deeply to be read
	return io;
}

JsonIO JsonIO::Writer(Json& out)
{
	if(!out.is_object())
		out = Json::object();
	return JsonIO(std::make_shared<State>(), nullptr, &out);
}

JsonIO JsonIO::TextWriter(JSON_TEXT& text)
{
	JsonIO io(std::make_shared<State>(), nullptr, nullptr);
	io.text_ = &text;
	io.StartObject();
	return io;
}

Json& JsonIO::Out()
{
	if(out_ || !text_)
		return *out_;
	switch(open_) {
	case OPEN::kNothing:
		open_ = OPEN::kTree;
		tree_ = std::make_shared<Json>();
		out_ = tree_.get(); // from here on a tree writer, written out at End()
		return *out_;
	case OPEN::kObject:
	case OPEN::kArray:
		if(!tree_)
			tree_ = std::make_shared<Json>(open_ == OPEN::kObject ? Json::object() : Json::array());
		return *tree_;
	default: // a plain value was written already: nothing more can join it
		tree_ = std::make_shared<Json>();
		return *tree_;
	}
}

template <class T, class WRITE>
void JsonIO::Write(T&& value, WRITE write, OPEN becomes)
{
	if(out_ || !text_)
		*out_ = std::forward<T>(value);
	else if(open_ == OPEN::kNothing) {
		write(*text_);
		open_ = becomes;
	}
}

void JsonIO::Put(bool value)
{
	Write(
	    value, [&](JSON_TEXT& text) { text.Bool(value); }, OPEN::kPlain);
}

void JsonIO::Put(double value)
{
	Write(
	    value, [&](JSON_TEXT& text) { text.Double(value); }, OPEN::kPlain);
}

void JsonIO::Put(const std::string& value)
{
	Write(
	    value, [&](JSON_TEXT& text) { text.String(value); }, OPEN::kPlain);
}

void JsonIO::PutInt(std::int64_t value)
{
	Write(
	    value, [&](JSON_TEXT& text) { text.Int(value); }, OPEN::kPlain);
}

void JsonIO::PutUnsigned(std::uint64_t value)
{
	Write(
	    value, [&](JSON_TEXT& text) { text.Unsigned(value); }, OPEN::kPlain);
}

// The fresh tree value is made only for a tree: writing text, an object or array costs no
// allocation.
void JsonIO::StartObject()
{
	if(out_ || !text_)
		*out_ = Json::object();
	else if(open_ == OPEN::kNothing) {
		text_->Raw('{');
		open_ = OPEN::kObject;
	}
}

void JsonIO::StartArray()
{
	if(out_ || !text_)
		*out_ = Json::array();
	else if(open_ == OPEN::kNothing) {
		text_->Raw('[');
		open_ = OPEN::kArray;
	}
}

JSON_TEXT* JsonIO::PutText()
{
	if(out_ || !text_ || open_ != OPEN::kNothing)
		return nullptr;
	open_ = OPEN::kPlain;
	return text_;
}

// Members or elements given as a tree come out before the next one written as text.
void JsonIO::FlushTree()
{
	if(!tree_)
		return;
	std::shared_ptr<Json> tree = std::move(tree_);
	if(open_ == OPEN::kObject && tree->is_object())
		for(auto it = tree->begin(); it != tree->end(); ++it) {
			text_->Next(any_, depth_, oneLine_);
			text_->Key(it.key());
			text_->Tree(it.value(), depth_ + 1, oneLine_);
			any_ = true;
		}
	else if(open_ == OPEN::kArray && tree->is_array())
		for(const Json& element : *tree) {
			text_->Next(any_, depth_, oneLine_);
			text_->Tree(element, depth_ + 1, oneLine_);
			any_ = true;
		}
}

JsonIO JsonIO::Member(const char* key)
{
	if(out_ || !text_) {
		if(!out_->is_object())
			*out_ = Json::object();
		return At((*out_)[key], key);
	}
	return TextChild(OPEN::kObject, key);
}

JsonIO JsonIO::Element()
{
	if(out_ || !text_) {
		if(!out_->is_array())
			*out_ = Json::array();
		out_->push_back(nullptr);
		return JsonIO(state_, nullptr, &out_->back());
	}
	return TextChild(OPEN::kArray, nullptr);
}

// Writing text: the next member (`key`) of this object or element of this array; as in a
// tree, the first one makes the value an object or array.
JsonIO JsonIO::TextChild(OPEN kind, const char* key)
{
	if(kind == OPEN::kObject)
		StartObject();
	else
		StartArray();
	FlushTree();
	// The child shares the state without owning it (no count to keep per value): the
	// writer's IOs are used inside one another, the outermost one living longest.
	JsonIO child(state_, nullptr, nullptr);
	if(open_ != kind) { // the value is something else already: the child goes nowhere
		child.tree_ = std::make_shared<Json>();
		child.out_ = child.tree_.get();
		return child;
	}
	text_->Next(any_, depth_, oneLine_);
	if(key)
		text_->Key(key);
	any_ = true;
	child.text_ = text_;
	child.depth_ = depth_ + 1;
	child.oneLine_ = oneLine_;
	return child;
}

bool JsonIO::TextMember(const char* key)
{
	StartObject();
	FlushTree();
	if(open_ != OPEN::kObject)
		return false;
	text_->Next(any_, depth_, oneLine_);
	text_->Key(key);
	any_ = true;
	return true;
}

void JsonIO::End()
{
	if(!text_)
		return;
	switch(open_) {
	case OPEN::kNothing: text_->Null(); break;
	case OPEN::kObject:
	case OPEN::kArray:
		FlushTree();
		text_->Close(open_ == OPEN::kObject ? '}' : ']', any_, depth_, oneLine_);
		break;
	case OPEN::kTree: text_->Tree(*tree_, depth_, oneLine_); break;
	case OPEN::kPlain: break;
	}
	open_ = OPEN::kPlain;
	text_ = nullptr;
	out_ = nullptr;
	tree_.reset();
}

void JsonIO::Fail(std::string_view why)
{
	if(state_->failures++ >= kMaxKeptErrors)
		return;
	std::string path = Path();
	state_->errors.push_back(path.empty() ? std::string(why) : path + ": " + std::string(why));
}

JSON_VIEW JsonIO::Find(std::string_view key) const
{
	JSON_VIEW child = in_.Find(key);
	return child && !child.IsNull() ? child : JSON_VIEW();
}

std::string JsonIO::Path() const
{
	std::string key = index_ == kNoIndex ? std::string(key_) : std::to_string(index_);
	if(!parent_)
		return key;
	std::string path = parent_->Path();
	return path.empty() ? key : path + "." + key;
}

JsonIO JsonIO::At(Json& child, std::string_view) const
{
	return JsonIO(state_, nullptr, &child);
}

void JsonizeValue(JsonIO& io, bool& value)
{
	if(io.IsStoring()) {
		io.Put(value);
		return;
	}
	const JSON_VIEW& v = io.In();
	if(v.Kind() == JSON_KIND::kBool)
		value = v.Bool();
	else if(v.IsNumber())
		value = v.Double() != 0;
	else
		io.Fail("expected true or false");
}

void JsonizeValue(JsonIO& io, std::string& value)
{
	if(io.IsStoring()) {
		io.Put(value);
		return;
	}
	const JSON_VIEW& v = io.In();
	if(v.IsString())
		value = v.String();
	else
		io.Fail("expected a text");
}

void JsonizeValue(JsonIO& io, double& value)
{
	if(io.IsStoring()) {
		io.Put(value);
		return;
	}
	const JSON_VIEW& v = io.In();
	if(v.IsNumber())
		value = v.Double();
	else
		io.Fail("expected a number");
}

void JsonizeValue(JsonIO& io, Json& value)
{
	if(io.IsStoring())
		io.Out() = value;
	else
		value = io.In().ToJson();
}

void JsonizeInteger(JsonIO& io, std::int64_t& value, std::int64_t lo, std::int64_t hi)
{
	if(io.IsStoring()) {
		io.PutInt(value);
		return;
	}
	const JSON_VIEW& v = io.In();
	switch(v.Kind()) {
	case JSON_KIND::kInt: {
		// Integers from 0 up count as unsigned, as they always have in the files.
		std::int64_t x = v.Int();
		if(x >= 0 ? static_cast<std::uint64_t>(x) <= static_cast<std::uint64_t>(hi) : x >= lo && x <= hi) {
			value = x;
			return;
		}
		break;
	}
	case JSON_KIND::kUnsigned:
		if(v.Unsigned() <= static_cast<std::uint64_t>(hi)) {
			value = static_cast<std::int64_t>(v.Unsigned());
			return;
		}
		break;
	case JSON_KIND::kDouble: {
		// INT64_MAX as a double is 2^63, which no std::int64_t holds.
		double x = v.Double();
		if(x >= static_cast<double>(lo) && x <= static_cast<double>(hi) && x < 0x1p63) {
			value = static_cast<std::int64_t>(x);
			return;
		}
		break;
	}
	case JSON_KIND::kBool: value = v.Bool(); return;
	default: break;
	}
	io.Fail(v.IsNumber() ? "number out of range" : "expected a number");
}

void JsonizeUnsigned(JsonIO& io, std::uint64_t& value, std::uint64_t hi)
{
	if(io.IsStoring()) {
		io.PutUnsigned(value);
		return;
	}
	const JSON_VIEW& v = io.In();
	JSON_KIND kind = v.Kind();
	if(kind == JSON_KIND::kInt || kind == JSON_KIND::kUnsigned) {
		std::uint64_t x = kind == JSON_KIND::kInt ? static_cast<std::uint64_t>(v.Int()) : v.Unsigned();
		if((kind == JSON_KIND::kUnsigned || v.Int() >= 0) && x <= hi) {
			value = x;
			return;
		}
	}
	else if(kind == JSON_KIND::kDouble) {
		double x = v.Double();
		if(x >= 0 && x <= static_cast<double>(hi) && x < 0x1p64) { // UINT64_MAX as a double is 2^64
			value = static_cast<std::uint64_t>(x);
			return;
		}
	}
	io.Fail(v.IsNumber() ? "number out of range" : "expected a number");
}

bool JsonizeObjectBegin(JsonIO& io)
{
	if(io.IsStoring()) {
		io.StartObject();
		return true;
	}
	if(io.In().IsObject())
		return true;
	io.Fail("expected an object");
	return false;
}

bool JsonizeArrayBegin(JsonIO& io, size_t& count)
{
	if(io.IsStoring()) {
		io.StartArray();
		return true;
	}
	if(io.In().IsArray()) {
		count = io.In().Size();
		return true;
	}
	io.Fail("expected an array");
	return false;
}

// Deepest bracket nesting outside strings; parsing stays iterative, but printing and
// our own readers recurse, so hostile nesting is refused up front.
int JsonNestingDepth(std::string_view text)
{
	int depth = 0, deepest = 0;
	bool inString = false;
	for(size_t i = 0; i < text.size(); i++) {
		char c = text[i];
		if(inString) {
			if(c == '\\')
				i++;
			else if(c == '"')
				inString = false;
		}
		else if(c == '"')
			inString = true;
		else if(c == '[' || c == '{')
			deepest = std::max(deepest, ++depth);
		else if(c == ']' || c == '}')
			depth--;
	}
	return deepest;
}

// The longest reason ParseJson gives.
static constexpr size_t kMaxErrorBytes = 240;

bool ParseJson(std::string_view text, Json& out, std::string* error)
{
	if(JsonNestingDepth(text) > kMaxJsonDepth) {
		if(error)
			*error = "nested too deeply";
		return false;
	}
	std::string clean;
	if(!IsValidUtf8(text)) {
		clean = SanitizeUtf8(text);
		text = clean;
	}
	Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
	if(parsed.is_discarded()) {
		if(error) {
			// Parse again with exceptions only to learn where it failed.
			try {
				Json ignored = Json::parse(text.begin(), text.end());
				(void)ignored;
			}
			catch(const Json::exception& e) {
				// The parser quotes the text it last read, which may be most of the input:
				// the reason is shown and logged, so it is kept to a readable length.
				*error = CutText(e.what(), kMaxErrorBytes);
			}
		}
		return false;
	}
	out = std::move(parsed);
	return true;
}

std::string DumpJson(const Json& value, int indent)
{
	return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

JsonIO JsonIO::TreeMember(const char* key)
{
	Json& child = (*out_)[key];
	return At(child, key);
}
