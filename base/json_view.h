#pragma once

// A parsed JSON document (JSON_DOC) and light, read-only views of its values (JSON_VIEW),
// for reading large files without building a tree of them: a view is two words, copying
// it or stepping to a child allocates nothing.
//
// Parsing accepts exactly what ParseJson accepts and gives the same values: invalid UTF-8
// is replaced by U+FFFD, nesting deeper than kMaxJsonDepth is refused, an integer beyond
// 64 bits reads as a floating-point number, and where an object names a key twice the
// last value counts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

constexpr int kMaxJsonDepth = 256;

enum class JSON_KIND : std::uint8_t {
	kAbsent, // no value: a key that is not there
	kNull,
	kBool,
	kInt,      // an integer that fits std::int64_t
	kUnsigned, // an integer above INT64_MAX that fits std::uint64_t
	kDouble,
	kString,
	kArray,
	kObject,
};

class JSON_CURSOR;

class JSON_VIEW {
public:
	JSON_VIEW() = default; // absent

	JSON_KIND Kind() const;
	explicit operator bool() const { return doc_ != nullptr; }
	bool IsNull() const { return Kind() == JSON_KIND::kNull; }
	bool IsNumber() const
	{
		JSON_KIND k = Kind();
		return k == JSON_KIND::kInt || k == JSON_KIND::kUnsigned || k == JSON_KIND::kDouble;
	}
	bool IsString() const { return Kind() == JSON_KIND::kString; }
	bool IsArray() const { return Kind() == JSON_KIND::kArray; }
	bool IsObject() const { return Kind() == JSON_KIND::kObject; }

	// The value of its kind (false, 0 or empty for another kind). Double() converts any
	// number.
	bool Bool() const;
	std::int64_t Int() const;
	std::uint64_t Unsigned() const;
	double Double() const;
	std::string_view String() const;

	// The number of elements of an array or members of an object (a key given twice
	// counts twice; 0 for other kinds).
	size_t Size() const;
	// An object's member `key` (the last one of that name), absent when there is none.
	JSON_VIEW Find(std::string_view key) const;
	// The elements of an array or the members of an object, in their order.
	JSON_CURSOR Items() const;

	// The same value as a tree, as ParseJson would have built it.
	Json ToJson() const;

	// The same place in the same document.
	bool operator==(const JSON_VIEW& o) const { return doc_ == o.doc_ && index_ == o.index_; }

private:
	friend class JSON_DOC;
	friend class JSON_CURSOR;
	JSON_VIEW(const void* doc, size_t index) : doc_(doc), index_(index) {}

	const void* doc_ = nullptr; // the parsed document; null: absent
	size_t index_ = 0;          // where the value stands in it
};

// Steps through the elements of an array or the members of an object:
//   for(JSON_CURSOR c = view.Items(); !c.Done(); c.Next()) ... c.Key(), c.Value() ...
class JSON_CURSOR {
public:
	bool Done() const { return at_ == end_; }
	void Next();
	JSON_VIEW Value() const;
	// The member's key (empty for an array's element).
	std::string_view Key() const;

private:
	friend class JSON_VIEW;
	const void* doc_ = nullptr;
	size_t at_ = 0;
	size_t end_ = 0;
	bool object_ = false;
};

class JSON_DOC {
public:
	// Spare bytes the parser reads past the end of the text (see Parse(std::string&)).
	static constexpr size_t kPadding = 64;

	JSON_DOC();
	~JSON_DOC();
	JSON_DOC(const JSON_DOC&) = delete;
	JSON_DOC& operator=(const JSON_DOC&) = delete;

	// Parses `text` (copied once to give the parser its spare bytes). On failure the
	// document is empty (Root() absent) and `error` (when given) says why, in the words
	// ParseJson uses.
	[[nodiscard]] bool Parse(std::string_view text, std::string* error = nullptr);
	// The same where `text` stands, without a copy when its capacity holds kPadding more
	// bytes; `text` comes back unchanged.
	[[nodiscard]] bool Parse(std::string& text, std::string* error = nullptr);

	// The document's value; valid until the next Parse or the document's end.
	JSON_VIEW Root() const;

private:
	struct IMPL;
	bool ParseSlow(std::string_view text, std::string* error);
	std::unique_ptr<IMPL> impl_;
};
