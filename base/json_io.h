#pragma once

// The one bidirectional JSON layer. A record declares its stored form once:
//
//   void APP_CFG::Jsonize(JsonIO& io)
//   {
//       io("ShowDevIp", ShowDevIp)("ShowDevCtrlNode", ShowDevCtrlNode);
//   }
//
// and the same function writes it (keys in the order of the calls) and reads it back.
// Reading never throws: a missing key (or null) leaves the member as it was, and so does a
// value of the wrong type, which is noted and the reading goes on with the next key (one
// wrong value inside the third element of an array costs neither that element's other
// members nor the elements after it). Failed(), Error() and Errors() tell the caller what
// was met.
//
// Besides the writer into a Json tree there is one straight into JSON text (TextWriter),
// for files too large for a tree: values are written as the record declares them, and
// each value's IO is ended (End) when it is complete. A record that builds part of its
// form as a tree (through Out()) still works there: that part is written out as text when
// its value ends or the next member begins.
//
// Reading goes over a parsed document's views (base/json_view.h), which build no tree.

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json_text.h"
#include "base/json_view.h"

class JsonIO {
public:
	// A reader over `in` (whose document must outlive it).
	static JsonIO Reader(const JSON_VIEW& in);
	// A reader over a tree built in code (through a parsed copy of it, for small ones).
	static JsonIO Reader(const Json& in);
	// A writer that fills `out` (which must outlive it); `out` becomes an object.
	static JsonIO Writer(Json& out);
	// A writer of a JSON object straight into `text` (which must outlive it); End() closes
	// the object.
	static JsonIO TextWriter(JSON_TEXT& text);

	bool IsLoading() const { return reading_; }
	bool IsStoring() const { return out_ != nullptr || text_ != nullptr; }

	// True once a value of the wrong type was met anywhere in the document.
	bool Failed() const { return state_->failures > 0; }
	// How many were met so far: a record that reads a value into a local compares the
	// count before and after, to use the value only when it was read.
	size_t FailCount() const { return state_->failures; }
	// The first failure as "key.key: expected ...", empty while none.
	const std::string& Error() const { return state_->errors.empty() ? state_->none : state_->errors.front(); }
	// Each failure in that form, in document order: the first kMaxKeptErrors of them (a
	// hostile file may hold millions; FailCount() counts them all).
	const std::vector<std::string>& Errors() const { return state_->errors; }
	static constexpr size_t kMaxKeptErrors = 100;
	// Notes a failure at this value with `why`, e.g. from a record's own check; the value
	// is left as it was and the reading goes on.
	void Fail(std::string_view why);

	// Reads or writes `value` under `key` of the current object.
	template <class T>
	JsonIO& operator()(const char* key, T& value);

	// Reading: the JSON value this IO stands at.
	const JSON_VIEW& In() const { return in_; }
	// The value being written as a tree. Writing text, a tree that is written out when the
	// value ends; within an object or array begun as text, further members or elements
	// that come out before the next one written as text.
	Json& Out();

	// Writing: the plain values.
	void Put(bool value);
	void Put(double value);
	void Put(const std::string& value);
	void PutInt(std::int64_t value);
	void PutUnsigned(std::uint64_t value);
	// Writing: the value becomes an object or an array (a fresh one in a tree).
	void StartObject();
	void StartArray();
	// Writing an object: the IO of its member `key` (the value becomes an object first).
	JsonIO Member(const char* key);
	// Writing an array: the IO of its next element (the value becomes an array first).
	JsonIO Element();
	// Writing text: this value (an object or array of plain values) stands on one line.
	void OneLine() { oneLine_ = true; }
	// Writing text: the text to write this whole value into, in one piece and on one line
	// (it then counts as written); null when writing a tree, or when something was written
	// here already. For long runs of small values that a record writes in a loop of its own.
	JSON_TEXT* PutText();
	// Writing text: the value is complete (nothing written: null). Nothing for a tree.
	void End();

	// Reading: the member `key` of the object being read, absent when it is not there or
	// null.
	JSON_VIEW Find(std::string_view key) const;
	// Reading: the IO of `child`, the member `key` (which must outlive the IO) or the
	// element `index` of the value being read.
	JsonIO At(const JSON_VIEW& child, std::string_view key) const { return JsonIO(state_, child, this, key, kNoIndex); }
	JsonIO At(const JSON_VIEW& child, size_t index) const { return JsonIO(state_, child, this, {}, index); }
	// Writing: the IO that writes into `child`.
	JsonIO At(Json& child, std::string_view key) const;

private:
	struct State {
		size_t failures = 0;
		std::vector<std::string> errors;
		const std::string none;
		std::unique_ptr<JSON_DOC> doc; // a reader over a tree: the parsed copy
	};
	static constexpr size_t kNoIndex = static_cast<size_t>(-1);
	// The first IO of a document owns its state; the IOs within it share it.
	JsonIO(std::shared_ptr<State> state, const JSON_VIEW* in, Json* out)
	    : state_(state.get()), own_(std::move(state)), reading_(in != nullptr), in_(in ? *in : JSON_VIEW()), out_(out)
	{}
	JsonIO(State* state, const JSON_VIEW* in, Json* out)
	    : state_(state), reading_(in != nullptr), in_(in ? *in : JSON_VIEW()), out_(out)
	{}
	JsonIO(State* state, const JSON_VIEW& in, const JsonIO* parent, std::string_view key, size_t index)
	    : state_(state), reading_(true), in_(in), parent_(parent), key_(key), index_(index)
	{}
	std::string Path() const;
	void FlushTree();
	// Writing a tree: the IO of the member `key` of this object (out of line, so that the
	// tree's templates stay out of the files that include this header).
	JsonIO TreeMember(const char* key);

	State* state_ = nullptr;
	std::shared_ptr<State> own_;
	bool reading_ = false;
	JSON_VIEW in_;
	Json* out_ = nullptr;
	// Where this value stands, for the error: worked out only on failure, as the IOs of
	// the enclosing values are alive while this one is used.
	const JsonIO* parent_ = nullptr;
	std::string_view key_;
	size_t index_ = kNoIndex;
	// Writing text: what this value has become so far.
	enum class OPEN : std::uint8_t { kNothing, kPlain, kObject, kArray, kTree };
	JSON_TEXT* text_ = nullptr;
	int depth_ = 0;
	OPEN open_ = OPEN::kNothing;
	bool oneLine_ = false;
	bool any_ = false;           // a member or element was written
	std::shared_ptr<Json> tree_; // kTree: the value; kObject, kArray: members or elements to come out

	JsonIO TextChild(OPEN kind, const char* key);
	// Writing text: begins the member `key` of this object, whose value is written next
	// straight into the text; false when this value is something else already.
	bool TextMember(const char* key);
	// Writes `value` into the tree, or as text (`write`) when nothing stands here yet; the
	// value has then become `becomes`.
	template <class T, class WRITE>
	void Write(T&& value, WRITE write, OPEN becomes);
};

// Value converters. JsonizeValue(io, v) reads or writes `v` as the value `io` stands at.
// Records with a member Jsonize(JsonIO&) are objects; vectors are arrays.

void JsonizeValue(JsonIO& io, bool& value);
void JsonizeValue(JsonIO& io, std::string& value);
void JsonizeValue(JsonIO& io, double& value);
void JsonizeValue(JsonIO& io, Json& value);
void JsonizeInteger(JsonIO& io, std::int64_t& value, std::int64_t lo, std::int64_t hi);
void JsonizeUnsigned(JsonIO& io, std::uint64_t& value, std::uint64_t hi);

template <std::integral T>
requires(!std::same_as<T, bool>) void JsonizeValue(JsonIO& io, T& value)
{
	if constexpr(std::is_signed_v<T>) {
		std::int64_t v = value;
		JsonizeInteger(io, v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
		value = static_cast<T>(v);
	}
	else {
		std::uint64_t v = value;
		JsonizeUnsigned(io, v, std::numeric_limits<T>::max());
		value = static_cast<T>(v);
	}
}

template <class T>
concept JsonRecord = requires(T& t, JsonIO& io)
{
	t.Jsonize(io);
};

// Objects: reading requires an object; writing starts a fresh object.
bool JsonizeObjectBegin(JsonIO& io);

template <JsonRecord T>
void JsonizeValue(JsonIO& io, T& value)
{
	if(JsonizeObjectBegin(io))
		value.Jsonize(io);
}

// Arrays: reading resizes the vector to the array's length, then reads each element into
// the element at its position (new elements start from T{}).
bool JsonizeArrayBegin(JsonIO& io, size_t& count);

template <class T>
void JsonizeValue(JsonIO& io, std::vector<T>& value)
{
	size_t count = value.size();
	if(!JsonizeArrayBegin(io, count))
		return;
	if(io.IsLoading()) {
		value.resize(count);
		size_t i = 0;
		for(JSON_CURSOR c = io.In().Items(); !c.Done() && i < count; c.Next(), i++) {
			JsonIO child = io.At(c.Value(), i);
			JsonizeValue(child, value[i]);
		}
	}
	else
		for(auto& element : value) {
			JsonIO child = io.Element();
			JsonizeValue(child, element);
			child.End();
		}
}

template <class T>
JsonIO& JsonIO::operator()(const char* key, T& value)
{
	if(reading_) {
		if(JSON_VIEW child = Find(key)) {
			JsonIO io = At(child, key);
			JsonizeValue(io, value);
		}
	}
	else if(out_) {
		JsonIO io = TreeMember(key);
		JsonizeValue(io, value);
	}
	else if(text_) {
		// A plain value goes straight into the text, without an IO of its own.
		if constexpr(std::same_as<T, bool> || std::same_as<T, double> || std::same_as<T, std::string>) {
			if(TextMember(key)) {
				if constexpr(std::same_as<T, bool>)
					text_->Bool(value);
				else if constexpr(std::same_as<T, double>)
					text_->Double(value);
				else
					text_->String(value);
				return *this;
			}
		}
		else if constexpr(std::integral<T>) {
			if(TextMember(key)) {
				if constexpr(std::is_signed_v<T>)
					text_->Int(value);
				else
					text_->Unsigned(value);
				return *this;
			}
		}
		JsonIO io = Member(key);
		JsonizeValue(io, value);
		io.End();
	}
	return *this;
}

// ParseJson reads `text` as JSON without throwing. Invalid UTF-8 is replaced by U+FFFD
// first; nesting deeper than kMaxJsonDepth is refused. On failure `out` is untouched and
// `error` (when given) says why.
[[nodiscard]] bool ParseJson(std::string_view text, Json& out, std::string* error = nullptr);
// The deepest nesting of brackets in `text`, outside strings.
int JsonNestingDepth(std::string_view text);

// DumpJson writes `value` pretty-printed (indent 4) or, with indent -1, compact; invalid
// UTF-8 in strings is replaced, never thrown.
std::string DumpJson(const Json& value, int indent = 4);

// The whole record written straight as JSON text (the layout of our files, without a final
// newline).
template <JsonRecord T>
std::string StoreAsText(T& record)
{
	JSON_TEXT text;
	JsonIO io = JsonIO::TextWriter(text);
	record.Jsonize(io);
	io.End();
	return text.Take();
}

// LoadFromJson reads `in` into `record`; false when `in` is not an object or a value had
// the wrong type (that member keeps its value; every other one is read), and `error` then
// names the first.
template <JsonRecord T, class IN>
requires(std::same_as<IN, Json> || std::same_as<IN, JSON_VIEW>) bool LoadFromJson(T& record, const IN& in,
                                                                                  std::string* error = nullptr)
{
	JsonIO io = JsonIO::Reader(in);
	JsonizeValue(io, record);
	if(io.Failed() && error)
		*error = io.Error();
	return !io.Failed();
}
