#pragma once

// ASN.1 DER (ITU-T X.690) byte-level helpers for the key and certificate code.
//
// Readers take the position to read from and the end of the caller's input, and return
// the position just past what they consumed, or nullptr when the element is malformed: a
// length that runs past the end, the indefinite form (0x80) or more than four length bytes.
// They never read at or past `end`. All but DerReadValue start at the length octets (the
// caller has looked at the tag byte). Writers append to a byte string.

#include <cstdint>
#include <string>
#include <string_view>

// A calendar time as DER UTCTime and GeneralizedTime carry it (always UTC here).
struct DER_TIME {
	int year = 0;
	int month = 0;
	int day = 0;
	int hour = 0;
	int minute = 0;
	int second = 0;
	bool null = true;

	bool operator==(const DER_TIME&) const = default;
	// Seconds since 1970-01-01 00:00:00 UTC.
	[[nodiscard]] std::int64_t UnixSeconds() const;
	[[nodiscard]] static DER_TIME FromUnix(std::int64_t seconds);
};

using DER_POS = const std::uint8_t*;

// DerReadLength: the definite length octets; the length must fit before `end`.
[[nodiscard]] DER_POS DerReadLength(DER_POS p, DER_POS end, std::uint32_t& outLength);
// DerReadInt: a length, then at most min(length, budget) content bytes big-endian into a
// 32-bit value (low 32 bits kept). The returned position lies inside the content when the
// budget stopped the reading early.
[[nodiscard]] DER_POS DerReadInt(DER_POS p, DER_POS end, std::int32_t& outValue, std::int32_t budget);
// DerReadUInt64: a length, then the content big-endian (low 64 bits kept); with a budget
// at most that many bytes, the budget lowered by each.
[[nodiscard]] DER_POS DerReadUInt64(DER_POS p, DER_POS end, std::uint64_t& outValue, std::int32_t* budget = nullptr);
// DerReadString: a length, then the content copied to `out` (or skipped without one); a
// budget stops the copy or skip early and is lowered by each byte.
[[nodiscard]] DER_POS DerReadString(DER_POS p, DER_POS end, std::string* out, std::int32_t* budget = nullptr);

// The outputs DerReadValue fills by the element's tag.
struct DER_VALUE_OUT {
	bool* boolean = nullptr;           // BOOLEAN: true for a non-zero content byte
	std::int32_t* integer = nullptr;   // INTEGER: its content, big-endian, low 32 bits
	double* real = nullptr;            // REAL: not decoded; set to 0
	std::string* text = nullptr;       // every other tag: the content bytes
	std::string* identifier = nullptr; // OBJECT IDENTIFIER: content appended (not cleared)
	std::int32_t* budget = nullptr;
};
// DerReadValue: one tagged primitive element starting at its tag byte.
[[nodiscard]] DER_POS DerReadValue(DER_POS p, DER_POS end, const DER_VALUE_OUT& out);

// DerEnter: expects `tag` at p; gives the content's start and end and returns the position
// after the element. nullptr on another tag or a malformed length.
[[nodiscard]] DER_POS DerEnter(DER_POS p, DER_POS end, std::uint8_t tag, DER_POS& contentBegin, DER_POS& contentEnd);
// DerPeekTag: true when p < end and *p == tag.
[[nodiscard]] inline bool DerPeekTag(DER_POS p, DER_POS end, std::uint8_t tag)
{
	return p && p < end && *p == tag;
}

// DerInsertLength: inserts at `start` the minimal length octets of everything after it.
void DerInsertLength(std::size_t start, std::string& der);
// DerWriteTlv: appends tag, length and content.
void DerWriteTlv(std::string& der, int tag, std::string_view content);
// DerWriteInteger: a minimal INTEGER of an unsigned value (0x00 sign byte when needed).
void DerWriteInteger(std::string& der, std::uint64_t value);
// DerWriteUnsigned: a minimal INTEGER of an unsigned big-endian magnitude: leading zero
// bytes dropped, one 0x00 put back when the top bit is set; empty input writes 0.
void DerWriteUnsigned(std::string& der, std::string_view bigEndian);
// DerWriteAlgorithmIdentifier: SEQUENCE { OID (its content bytes given), NULL }.
void DerWriteAlgorithmIdentifier(std::string& der, std::string_view oidContent);
// DerWriteUtcTime: a UTCTime "YYMMDDhhmmss" and the zone character.
void DerWriteUtcTime(std::string& der, const DER_TIME& time, int zone);
// DerParseTime: the content of a UTCTime (tag 0x17) or GeneralizedTime (0x18) ending in
// Z. UTCTime years below 50 are 20xx, the others 19xx (RFC 5280 section 4.1.2.5.1).
[[nodiscard]] bool DerParseTime(std::uint8_t tag, std::string_view content, DER_TIME& out);
// DerEncodeOid / DerDecodeOid: dotted text to OID content bytes and back.
[[nodiscard]] std::string DerEncodeOid(std::string_view dotted);
[[nodiscard]] std::string DerDecodeOid(std::string_view content);
