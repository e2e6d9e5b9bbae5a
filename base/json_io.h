#pragma once

// The one bidirectional JSON layer. A record declares its stored form once:
//
//   void APP_CFG::Jsonize(JsonIO& io)
//   {
//       io("ShowDevIp", ShowDevIp)("ShowDevCtrlNode", ShowDevCtrlNode);
//   }
//
// and the same function writes it (keys in the order of the calls) and reads it back.
// Reading never throws: a missing key (or null) leaves the member as it was; a value of
// the wrong type stops the reading of the whole document at that point, so members read
// before it keep their new values and everything after it keeps its old one. Failed()
// and Error() tell the caller what happened.

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

class JsonIO {
public:
	// A reader over `in` (which must outlive it).
	static JsonIO Reader(const Json& in);
	// A writer that fills `out` (which must outlive it); `out` becomes an object.
	static JsonIO Writer(Json& out);

	bool IsLoading() const { return in_ != nullptr; }
	bool IsStoring() const { return out_ != nullptr; }

	// True once a value of the wrong type was met; every later call reads nothing.
	bool Failed() const { return state_->failed; }
	// The first failure as "key.key: expected ...", empty while none.
	const std::string& Error() const { return state_->error; }
	// Marks the reading failed with `why`, e.g. from a record's own check.
	void Fail(std::string_view why);

	// Reads or writes `value` under `key` of the current object.
	template <class T>
	JsonIO& operator()(const char* key, T& value);

	// The JSON value this IO stands at: the value being read, or the one being written.
	const Json& Value() const { return in_ ? *in_ : *out_; }
	Json& Out() { return *out_; }

	// The child IO for `key` (reading: null when the key is absent or null).
	const Json* Find(const char* key) const;
	JsonIO At(const Json& child, std::string_view key) const;
	JsonIO At(Json& child, std::string_view key) const;

private:
	struct State {
		bool failed = false;
		std::string error;
	};
	JsonIO(std::shared_ptr<State> state, const Json* in, Json* out, std::string path)
	    : state_(std::move(state)), in_(in), out_(out), path_(std::move(path))
	{}

	std::shared_ptr<State> state_;
	const Json* in_ = nullptr;
	Json* out_ = nullptr;
	std::string path_;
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
		const Json& array = io.Value();
		for(size_t i = 0; i < count && !io.Failed(); i++) {
			JsonIO child = io.At(array[i], std::to_string(i));
			JsonizeValue(child, value[i]);
		}
	}
	else {
		Json& array = io.Out();
		for(auto& element : value) {
			array.push_back(nullptr);
			JsonIO child = io.At(array.back(), std::to_string(array.size() - 1));
			JsonizeValue(child, element);
		}
	}
}

template <class T>
JsonIO& JsonIO::operator()(const char* key, T& value)
{
	if(state_->failed)
		return *this;
	if(in_) {
		const Json* child = Find(key);
		if(child) {
			JsonIO io = At(*child, key);
			JsonizeValue(io, value);
		}
	}
	else {
		Json& child = (*out_)[key];
		JsonIO io = At(child, key);
		JsonizeValue(io, value);
	}
	return *this;
}

// ParseJson reads `text` as JSON without throwing. Invalid UTF-8 is replaced by U+FFFD
// first; nesting deeper than kMaxJsonDepth is refused. On failure `out` is untouched and
// `error` (when given) says why.
constexpr int kMaxJsonDepth = 256;
[[nodiscard]] bool ParseJson(std::string_view text, Json& out, std::string* error = nullptr);

// DumpJson writes `value` pretty-printed (indent 4) or, with indent -1, compact; invalid
// UTF-8 in strings is replaced, never thrown.
std::string DumpJson(const Json& value, int indent = 4);

// Convenience: the whole record written as a JSON document, and read back from one.
template <JsonRecord T>
Json StoreAsJson(T& record)
{
	Json out = Json::object();
	JsonIO io = JsonIO::Writer(out);
	record.Jsonize(io);
	return out;
}

// LoadFromJson reads `in` into `record`; false when `in` is not an object or a value had
// the wrong type (the members read before it keep their new values).
template <JsonRecord T>
bool LoadFromJson(T& record, const Json& in, std::string* error = nullptr)
{
	JsonIO io = JsonIO::Reader(in);
	JsonizeValue(io, record);
	if(io.Failed() && error)
		*error = io.Error();
	return !io.Failed();
}
