#include "base/json_io.h"

#include "base/utf8.h"

JsonIO JsonIO::Reader(const Json& in)
{
	return JsonIO(std::make_shared<State>(), &in, nullptr, {});
}

JsonIO JsonIO::Writer(Json& out)
{
	if(!out.is_object())
		out = Json::object();
	return JsonIO(std::make_shared<State>(), nullptr, &out, {});
}

void JsonIO::Fail(std::string_view why)
{
	if(state_->failed)
		return;
	state_->failed = true;
	state_->error = path_.empty() ? std::string(why) : path_ + ": " + std::string(why);
}

const Json* JsonIO::Find(const char* key) const
{
	if(!in_ || !in_->is_object())
		return nullptr;
	auto it = in_->find(key);
	if(it == in_->end() || it->is_null())
		return nullptr;
	return &*it;
}

JsonIO JsonIO::At(const Json& child, std::string_view key) const
{
	std::string path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
	return JsonIO(state_, &child, nullptr, std::move(path));
}

JsonIO JsonIO::At(Json& child, std::string_view key) const
{
	std::string path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
	return JsonIO(state_, in_ ? &child : nullptr, in_ ? nullptr : &child, std::move(path));
}

void JsonizeValue(JsonIO& io, bool& value)
{
	if(io.IsStoring()) {
		io.Out() = value;
		return;
	}
	const Json& v = io.Value();
	if(v.is_boolean())
		value = v.get<bool>();
	else if(v.is_number())
		value = v.get<double>() != 0;
	else
		io.Fail("expected true or false");
}

void JsonizeValue(JsonIO& io, std::string& value)
{
	if(io.IsStoring()) {
		io.Out() = value;
		return;
	}
	const Json& v = io.Value();
	if(v.is_string())
		value = v.get<std::string>();
	else
		io.Fail("expected a text");
}

void JsonizeValue(JsonIO& io, double& value)
{
	if(io.IsStoring()) {
		io.Out() = value;
		return;
	}
	const Json& v = io.Value();
	if(v.is_number())
		value = v.get<double>();
	else
		io.Fail("expected a number");
}

void JsonizeValue(JsonIO& io, Json& value)
{
	if(io.IsStoring())
		io.Out() = value;
	else
		value = io.Value();
}

void JsonizeInteger(JsonIO& io, std::int64_t& value, std::int64_t lo, std::int64_t hi)
{
	if(io.IsStoring()) {
		io.Out() = value;
		return;
	}
	const Json& v = io.Value();
	if(v.is_number_integer() && !v.is_number_unsigned()) {
		std::int64_t x = v.get<std::int64_t>();
		if(x >= lo && x <= hi) {
			value = x;
			return;
		}
	}
	else if(v.is_number_unsigned()) {
		std::uint64_t x = v.get<std::uint64_t>();
		if(x <= static_cast<std::uint64_t>(hi)) {
			value = static_cast<std::int64_t>(x);
			return;
		}
	}
	else if(v.is_number_float()) {
		double x = v.get<double>();
		if(x >= static_cast<double>(lo) && x <= static_cast<double>(hi)) {
			value = static_cast<std::int64_t>(x);
			return;
		}
	}
	else if(v.is_boolean()) {
		value = v.get<bool>();
		return;
	}
	io.Fail(v.is_number() ? "number out of range" : "expected a number");
}

void JsonizeUnsigned(JsonIO& io, std::uint64_t& value, std::uint64_t hi)
{
	if(io.IsStoring()) {
		io.Out() = value;
		return;
	}
	const Json& v = io.Value();
	if(v.is_number_integer() && (v.is_number_unsigned() || v.get<std::int64_t>() >= 0) &&
	   v.get<std::uint64_t>() <= hi) {
		value = v.get<std::uint64_t>();
		return;
	}
	if(v.is_number_float()) {
		double x = v.get<double>();
		if(x >= 0 && x <= static_cast<double>(hi)) {
			value = static_cast<std::uint64_t>(x);
			return;
		}
	}
	io.Fail(v.is_number() ? "number out of range" : "expected a number");
}

bool JsonizeObjectBegin(JsonIO& io)
{
	if(io.Failed())
		return false;
	if(io.IsStoring()) {
		io.Out() = Json::object();
		return true;
	}
	if(io.Value().is_object())
		return true;
	io.Fail("expected an object");
	return false;
}

bool JsonizeArrayBegin(JsonIO& io, size_t& count)
{
	if(io.Failed())
		return false;
	if(io.IsStoring()) {
		io.Out() = Json::array();
		return true;
	}
	if(io.Value().is_array()) {
		count = io.Value().size();
		return true;
	}
	io.Fail("expected an array");
	return false;
}

// Deepest bracket nesting outside strings; parsing stays iterative, but printing and
// our own readers recurse, so hostile nesting is refused up front.
static int NestingDepth(std::string_view text)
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

bool ParseJson(std::string_view text, Json& out, std::string* error)
{
	if(NestingDepth(text) > kMaxJsonDepth) {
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
				*error = e.what();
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
