#include "coap/coap_msg.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coap/coap_option.h"

void COAP_MSG::Init(std::uint8_t type, std::uint32_t code, std::int32_t id, const char* path, std::int32_t format)
{
	*this = COAP_MSG();
	Type = type;
	Code = code;
	Id = id;
	Format = format;
	if(path)
		UriPath = path;
	MaxAge = 0xFFFFFFFF;
}

void COAP_MSG::SetObserve(std::uint32_t value)
{
	Observe = value;
	HasObserve = true;
}

void COAP_MSG::SetMaxAge(std::uint32_t seconds)
{
	MaxAge = seconds;
	HasMaxAge = true;
}

void COAP_MSG::SetBlock1(std::uint32_t offset, std::uint32_t size, bool more)
{
	Block1 = {offset, size, more, true};
}

void COAP_MSG::SetBlock2(std::uint32_t offset, std::uint32_t size, bool more)
{
	Block2 = {offset, size, more, true};
}

namespace {

// RFC 7959 section 2.2: NUM << 4 | M << 3 | SZX, with the block size 2^(SZX + 4). Sizes
// other than 32 to 2048 have SZX 0. Computed without branches: whether a block option is
// present varies from message to message, so the encoder works its value out either way.
std::uint32_t BlockValue(const COAP_BLOCK& b)
{
	const std::uint32_t q = b.Size >> 4;
	const bool known = (q - 2 <= 126) & ((q & (q - 1)) == 0);
	const std::uint32_t szx = known ? static_cast<std::uint32_t>(__builtin_ctz(q | 0x100)) : 0;
	// Block sizes are powers of two; an absent option has size 0, whose value is unused.
	std::uint32_t num = b.Offset >> __builtin_ctz(b.Size | 0x80000000u);
	if((b.Size & (b.Size - 1)) != 0) [[unlikely]]
		num = b.Offset / b.Size;
	return num << 4 | (b.More ? 8u : 0u) | szx;
}

COAP_BLOCK BlockOf(std::string_view value)
{
	COAP_BLOCK b;
	b.Has = true;
	if(value.empty()) {
		b.Size = 16;
		return b;
	}
	auto v = static_cast<std::uint32_t>(CoapUintValue(value));
	std::uint32_t szx = v & 7;
	b.Size = 16u << szx;
	b.More = (v & 8) != 0;
	b.Offset = (v & ~15u) << szx;
	return b;
}

// The Uri-Path as its options take it: without one leading "/", split at every "/", empty
// pieces included. A path that is present always gives at least one (maybe empty) option.
std::string_view PathSegments(const COAP_PATH& path)
{
	// data()[0] is readable even for an empty path.
	const std::size_t skip = path.data()[0] == '/' ? 1 : 0;
	return {path.data() + skip, path.size() - skip};
}

// A bit for each "/" among the 32 bytes at `p`, which must all be readable.
inline std::uint32_t SlashMask32(const char* p)
{
#if defined(__SSE2__)
	const __m128i slash = _mm_set1_epi8('/');
	const auto* block = reinterpret_cast<const __m128i*>(p);
	const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block), slash)));
	const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block + 1), slash)));
	return low | high << 16;
#else
	std::uint32_t mask = 0;
	for(unsigned i = 0; i < 32; i++)
		mask |= static_cast<std::uint32_t>(p[i] == '/') << i;
	return mask;
#endif
}

// The Uri-Path options of a path of at most 32 bytes, in the datagram's terms: the path's
// bytes follow a first header (which takes the place of a leading "/", or comes before the
// text), and every other "/" becomes the header of the segment after it.
struct SHORT_PATH {
	std::uint64_t headers; // a bit at each header's position
	std::uint32_t end;     // the options' length
	std::uint32_t shift;   // where the path's first byte goes: 1 without a leading "/"
	bool longSegment;      // a segment of 13 bytes or more, whose header needs an extension
};

inline SHORT_PATH ShortPathOf(const COAP_PATH& path)
{
	const auto n = static_cast<std::uint32_t>(path.size());
	const std::uint64_t slashes = SlashMask32(path.data()) & ((std::uint64_t{1} << n) - 1);
	const auto shift = static_cast<std::uint32_t>(~slashes & 1);
	const std::uint64_t headers = slashes << shift | 1;
	const std::uint32_t end = n + shift;
	// Each header covers itself and the 12 bytes after it; a byte left uncovered lies in a
	// segment of 13 bytes or more.
	std::uint64_t covered = headers | headers << 1;
	covered |= covered << 2;
	covered |= covered << 4;
	covered |= covered << 5;
	return {headers, end, shift, (~covered & ((std::uint64_t{1} << end) - 1)) != 0};
}

// The extension bytes that the segments of 13 bytes or more add to the path's headers, or
// -1 when a segment is too long for an option.
std::int64_t PathExtensionBytes(std::string_view rest)
{
	std::int64_t extra = 0;
	for(;;) {
		const size_t slash = rest.find('/');
		const size_t length = std::min(slash, rest.size());
		if(length > kCoapMaxOptionExt)
			return -1;
		extra += length >= 269 ? 2 : length >= 13 ? 1 : 0;
		if(slash == std::string_view::npos)
			return extra;
		rest.remove_prefix(slash + 1);
	}
}

// The bytes of an unsigned option value in its fewest bytes, without branches.
inline std::uint32_t UintBytes(std::uint32_t value)
{
	const int bits = 63 - __builtin_clzll(std::uint64_t{value} << 1 | 1);
	return static_cast<std::uint32_t>(bits + 7) >> 3;
}

// A mask of all ones when `b`, else 0: selections written with it stay free of branches.
inline std::uint32_t Mask(bool b)
{
	return 0u - static_cast<std::uint32_t>(b);
}

// The size of one option with a value of `length` bytes after the option `last`, 0 when it
// is absent; `last` moves on to `number` when it is present.
inline std::size_t OptionBytes(std::uint32_t& last, std::uint32_t number, std::size_t length, bool present)
{
	const std::uint32_t delta = number - last;
	const std::uint32_t keep = Mask(present);
	last ^= (last ^ number) & keep;
	const std::size_t size = 1 + (delta >= 13 ? 1 : 0) + (length >= 269 ? 2 : length >= 13 ? 1 : 0) + length;
	return size & (std::size_t{0} - present);
}

// The writer below stores whole words and blocks: up to this many bytes past the end of
// what it has written may be overwritten by it.
constexpr std::size_t kSpill = 32;

inline void StoreBigEndian32(char* out, std::uint32_t v)
{
	if constexpr(std::endian::native == std::endian::little)
		v = __builtin_bswap32(v);
	std::memcpy(out, &v, 4);
}

// One option with an unsigned value (at most 4 bytes, a delta below 269), written when
// `present` and otherwise leaving only spilled bytes behind; returns the position after it.
inline char* PutUint(char* out, std::uint32_t& last, std::uint32_t number, std::uint32_t value, bool present)
{
	const std::uint32_t delta = number - last;
	const std::uint32_t ext = delta >= 13 ? 1 : 0;
	const std::uint32_t n = UintBytes(value);
	const std::uint32_t nibble = delta - ((delta - 13) & Mask(ext != 0));
	out[0] = static_cast<char>(nibble << 4 | n);
	out[1] = static_cast<char>(delta - 13);
	// The value's bytes, high byte first, at the top of the word.
	StoreBigEndian32(out + 1 + ext, static_cast<std::uint32_t>(std::uint64_t{value} << (32 - 8 * n)));
	const std::uint32_t keep = Mask(present);
	last ^= (last ^ number) & keep;
	return out + ((1 + ext + n) & keep);
}

// One option with a byte-string value when it is not empty; exact, no spill.
inline char* PutText(char* out, std::uint32_t& last, std::uint32_t number, const std::string& value)
{
	if(value.empty())
		return out;
	out = CoapWriteOption(out, last, number, value);
	last = number;
	return out;
}

// The Uri-Path options one segment at a time (delta `delta` for the first, 0 for the
// others): for paths longer than a block or with segments of 13 bytes or more.
char* PutPath(char* out, std::uint32_t delta, std::string_view path)
{
	std::uint32_t previous = kOptUriPath - delta;
	for(;;) {
		const size_t slash = path.find('/');
		out = CoapWriteOption(out, previous, kOptUriPath, path.substr(0, slash));
		previous = kOptUriPath;
		if(slash == std::string_view::npos)
			return out;
		path.remove_prefix(slash + 1);
	}
}

// The Uri-Path options of a short path without long segments: its 32 bytes copied as they
// are, then each header written over its "/". Spills up to 32 bytes.
inline char* PutShortPath(char* out, std::uint32_t delta, const char* path, const SHORT_PATH& shape)
{
	std::memcpy(out + shape.shift, path, COAP_PATH::kInline);
	// The headers after the first, and the end, which closes the last segment.
	const std::uint64_t marks = shape.headers | std::uint64_t{1} << shape.end;
	std::uint64_t rest = marks & (marks - 1);
	std::uint32_t at = 0;
	std::uint32_t base = delta << 4;
	do {
		const auto next = static_cast<std::uint32_t>(__builtin_ctzll(rest));
		out[at] = static_cast<char>(base | (next - at - 1));
		base = 0;
		at = next;
		rest &= rest - 1;
	} while(rest != 0);
	return out + shape.end;
}

// Writes the header, the token and the options of an encodable message and returns the
// position after them; it may spill up to kSpill bytes past that position.
char* WriteHead(const COAP_MSG& msg, char* out)
{
	const std::size_t tkl = msg.Token.size();
	// RFC 7252 section 3: Ver (01) | T | TKL, then the code as class.detail, then the id.
	out[0] = static_cast<char>(0x40 | (msg.Type & 3) << 4 | tkl);
	out[1] = static_cast<char>(((msg.Code % 100) & 0x1F) | (msg.Code / 100) << 5);
	out[2] = static_cast<char>(msg.Id >> 8);
	out[3] = static_cast<char>(msg.Id);
	out += 4;
	// The token's 0 to 8 bytes as 8 stores, each reading a byte inside the string (the
	// last, or the terminating zero of an empty one).
	const char* token = msg.Token.data();
	const std::size_t lastByte = tkl != 0 ? tkl - 1 : 0;
	for(std::size_t i = 0; i < kCoapMaxTokenLen; i++)
		out[i] = token[i < lastByte ? i : lastByte];
	out += tkl;

	std::uint32_t last = 0;
	out = PutText(out, last, kOptUriHost, msg.UriHost);
	out = PutUint(out, last, kOptObserve, msg.Observe & 0xFFFFFF, msg.HasObserve); // RFC 7641: 3 bytes
	if(!msg.UriPath.empty()) {
		const std::uint32_t delta = kOptUriPath - last;
		const bool inBlock = msg.UriPath.size() <= COAP_PATH::kInline;
		const SHORT_PATH shape = inBlock ? ShortPathOf(msg.UriPath) : SHORT_PATH{};
		if(inBlock && !shape.longSegment) [[likely]]
			out = PutShortPath(out, delta, msg.UriPath.data(), shape);
		else
			out = PutPath(out, delta, PathSegments(msg.UriPath));
		last = kOptUriPath;
	}
	out = PutUint(out, last, kOptContentFormat, static_cast<std::uint32_t>(msg.Format), msg.Format != 0);
	out = PutUint(out, last, kOptMaxAge, msg.MaxAge, msg.HasMaxAge);
	out = PutText(out, last, kOptUriQuery, msg.UriQuery);
	out = PutUint(out, last, kOptBlock2, BlockValue(msg.Block2), msg.Block2.Has);
	out = PutUint(out, last, kOptBlock1, BlockValue(msg.Block1), msg.Block1.Has);
	return out;
}

// Room on the stack for the head of a message whose byte strings are short.
constexpr std::size_t kStackHead = 256;

// An upper bound of what WriteHead writes, spill included.
std::size_t HeadBound(const COAP_MSG& msg)
{
	const std::size_t path = msg.UriPath.size();
	return 4 + kCoapMaxTokenLen + 5 * 6 + 2 * 5 + msg.UriHost.size() + msg.UriQuery.size() + 2 * path + 3 + kSpill;
}

char* WritePayload(const COAP_MSG& msg, char* out)
{
	const std::size_t n = msg.Payload.size();
	if(n != 0) {
		*out++ = static_cast<char>(0xFF);
		std::memcpy(out, msg.Payload.data(), n);
	}
	return out + n;
}

} // namespace

std::size_t CoapEncodedSize(const COAP_MSG& msg)
{
	const std::size_t tkl = msg.Token.size();
	const bool zeroBlock = (msg.Block1.Has & (msg.Block1.Size == 0)) | (msg.Block2.Has & (msg.Block2.Size == 0));
	const std::size_t host = msg.UriHost.size();
	const std::size_t query = msg.UriQuery.size();
	if((tkl > kCoapMaxTokenLen) | zeroBlock | (host > kCoapMaxOptionExt) | (query > kCoapMaxOptionExt))
		return 0;
	std::size_t size = 4 + tkl;
	std::uint32_t last = 0;
	size += OptionBytes(last, kOptUriHost, host, host != 0);
	size += OptionBytes(last, kOptObserve, UintBytes(msg.Observe & 0xFFFFFF), msg.HasObserve);
	if(!msg.UriPath.empty()) {
		// The path's bytes with one header in place of each separator, and one more for
		// the first segment; its delta is below 13 (no option before it is above 6).
		const std::string_view path = PathSegments(msg.UriPath);
		size += path.size() + 1;
		const bool inBlock = msg.UriPath.size() <= COAP_PATH::kInline;
		if(!inBlock || ShortPathOf(msg.UriPath).longSegment) [[unlikely]] {
			const std::int64_t extra = PathExtensionBytes(path);
			if(extra < 0)
				return 0;
			size += static_cast<std::size_t>(extra);
		}
		last = kOptUriPath;
	}
	const auto format = static_cast<std::uint32_t>(msg.Format);
	size += OptionBytes(last, kOptContentFormat, UintBytes(format), format != 0);
	size += OptionBytes(last, kOptMaxAge, UintBytes(msg.MaxAge), msg.HasMaxAge);
	size += OptionBytes(last, kOptUriQuery, query, query != 0);
	size += OptionBytes(last, kOptBlock2, UintBytes(BlockValue(msg.Block2)), msg.Block2.Has);
	size += OptionBytes(last, kOptBlock1, UintBytes(BlockValue(msg.Block1)), msg.Block1.Has);
	const std::size_t payload = msg.Payload.size();
	return size + payload + (payload != 0 ? 1 : 0);
}

std::size_t CoapEncode(const COAP_MSG& msg, char* out)
{
	if(msg.Token.size() > kCoapMaxTokenLen) [[unlikely]]
		return 0;
	char* end;
	if(msg.Payload.size() >= kSpill) {
		// The head's spill lands where the payload goes next.
		end = WritePayload(msg, WriteHead(msg, out));
	}
	else if(HeadBound(msg) <= kStackHead) {
		char head[kStackHead];
		const std::size_t used = static_cast<std::size_t>(WriteHead(msg, head) - head);
		std::memcpy(out, head, used);
		end = WritePayload(msg, out + used);
	}
	else {
		// Long byte strings and at most a few payload bytes: the head goes through a
		// buffer that each thread keeps for such messages.
		const std::size_t size = CoapEncodedSize(msg);
		if(size == 0)
			return 0;
		thread_local std::string head;
		if(head.size() < size + kSpill)
			head.resize(size + kSpill);
		const std::size_t used = static_cast<std::size_t>(WriteHead(msg, head.data()) - head.data());
		std::memcpy(out, head.data(), used);
		end = WritePayload(msg, out + used);
	}
	return static_cast<std::size_t>(end - out);
}

std::size_t CoapEncode(const COAP_MSG& msg, std::string& out)
{
	const bool zeroBlock = (msg.Block1.Has & (msg.Block1.Size == 0)) | (msg.Block2.Has & (msg.Block2.Size == 0));
	if((msg.Token.size() <= kCoapMaxTokenLen) & !zeroBlock & (HeadBound(msg) <= kStackHead)) [[likely]] {
		// Short byte strings: the head is written once, on the stack, and its length gives
		// the datagram's.
		char head[kStackHead];
		const auto used = static_cast<std::size_t>(WriteHead(msg, head) - head);
		const std::size_t payload = msg.Payload.size();
		const std::size_t size = used + payload + (payload != 0 ? 1 : 0);
		out.resize(size);
		std::memcpy(out.data(), head, used);
		WritePayload(msg, out.data() + used);
		return size;
	}
	const std::size_t size = CoapEncodedSize(msg);
	if(size == 0) {
		out.clear();
		return 0;
	}
	// Written in place with room for the spill, which the final length then cuts off.
	out.resize(size + kSpill);
	WritePayload(msg, WriteHead(msg, out.data()));
	out.resize(size);
	return size;
}

std::string CoapEncode(const COAP_MSG& msg)
{
	std::string out;
	CoapEncode(msg, out);
	return out;
}

namespace {

// Makes `msg` equal to COAP_MSG() without giving up the storage of its byte strings.
void Empty(COAP_MSG& msg)
{
	msg.Id = 0;
	msg.Payload.clear();
	msg.Token.clear();
	msg.UriHost.clear();
	msg.UriPath.clear();
	msg.UriQuery.clear();
	msg.Type = 0;
	msg.Code = 0;
	msg.Format = 0;
	msg.Observe = 0;
	msg.HasObserve = false;
	msg.MaxAge = 0;
	msg.HasMaxAge = false;
	msg.Block1 = {};
	msg.Block2 = {};
}

} // namespace

std::size_t CoapDecode(COAP_MSG& msg, const void* data, std::size_t length)
{
	return CoapDecode(msg, std::string_view(static_cast<const char*>(data), length));
}

std::size_t CoapDecode(COAP_MSG& msg, std::string_view in)
{
	if(in.size() < 4)
		return 0;
	const auto* p = reinterpret_cast<const std::uint8_t*>(in.data());
	// A message to decode into always starts empty, so nothing of an earlier message
	// (its Uri-Host or Uri-Path) carries over; its byte strings keep their storage.
	Empty(msg);
	msg.Type = (p[0] >> 4) & 3;
	msg.Code = (p[1] >> 5) * 100 + (p[1] & 0x1F);
	msg.Id = p[2] << 8 | p[3];
	if((p[0] >> 6) != 1)
		return 0;

	// RFC 7252 section 3: token lengths 9 to 15 are reserved and a message format error.
	std::size_t tkl = p[0] & 15;
	if(tkl > kCoapMaxTokenLen || tkl > in.size() - 4)
		return 0;
	msg.Token.assign(in.substr(4, tkl));

	std::size_t pos = 4 + tkl;
	COAP_OPTION opt;
	while(pos < in.size()) {
		if(p[pos] == 0xFF) {
			msg.Payload.assign(in.substr(pos + 1));
			return in.size();
		}
		pos = CoapReadOption(in, pos, opt);
		if(pos == 0)
			return 0;
		std::string_view v = opt.Value;
		switch(opt.Number) {
		case kOptUriHost: msg.UriHost.append(v); break;
		case kOptObserve:
			msg.HasObserve = true;
			// RFC 7641 section 2: a sequence number of up to 3 bytes.
			msg.Observe = static_cast<std::uint32_t>(CoapUintValue(v)) & 0xFFFFFF;
			break;
		case kOptUriPath:
			msg.UriPath.push_back('/');
			msg.UriPath.append(v);
			break;
		case kOptContentFormat:
			msg.Format = static_cast<std::int32_t>(static_cast<std::uint32_t>(CoapUintValue(v)));
			break;
		case kOptMaxAge:
			// RFC 7252 section 3.2: an empty uint is 0, which is how Max-Age 0 (do not
			// cache) is sent.
			msg.MaxAge = static_cast<std::uint32_t>(CoapUintValue(v));
			msg.HasMaxAge = true;
			break;
		case kOptBlock2:
		case kOptBlock1:
			// RFC 7959 section 2.2: the block option is 0 to 3 bytes long.
			if(v.size() > 3)
				return 0;
			(opt.Number == kOptBlock2 ? msg.Block2 : msg.Block1) = BlockOf(v);
			break;
		default: break;
		}
	}
	return in.size();
}

const char* CoapCodeName(const COAP_MSG& msg)
{
	return CoapCodeName(msg.Code);
}

const char* CoapCodeName(std::uint32_t code)
{
	switch(code) {
	case 0: return "0.00 Empty message";
	case 1: return "0.01 Get";
	case 2: return "0.02 Post";
	case 3: return "0.03 Put";
	case 4: return "0.04 Delete";
	case 5: return "0.05 Fetch";
	case 6: return "0.06 Patch";
	case 7: return "0.07 iPatch";
	case 201: return "2.01 Created";
	case 202: return "2.02 Deleted";
	case 203: return "2.03 Valid";
	case 204: return "2.04 Changed";
	case 205: return "2.05 Content";
	case 231: return "2.31 Continue";
	case 400: return "4.00 Bad Request";
	case 401: return "4.01 Unauthorized";
	case 402: return "4.02 Bad Option";
	case 403: return "4.03 Forbidden";
	case 404: return "4.04 Not Found";
	case 405: return "4.05 Method Not Allowed";
	case 406: return "4.06 Not Acceptable";
	case 408: return "4.08 Request Entity Incomplete";
	case 409: return "4.09 Conflict";
	case 412: return "4.12 Precondition Failed";
	case 413: return "4.13 Request Entity Too Large";
	case 415: return "4.15 Unsupported Content-Format";
	case 500: return "5.00 Internal Server Error";
	case 501: return "5.01 Not Implemented";
	case 502: return "5.02 Bad Gateway";
	case 503: return "5.03 Service Unavailable";
	case 504: return "5.04 Gateway Timeout";
	case 505: return "5.05 Proxying Not Supported";
	case 700: return "7.00 Unassigned";
	case 701: return "7.01 CSM";
	case 702: return "7.02 Ping";
	case 703: return "7.03 Pong";
	case 704: return "7.04 Release";
	case 705: return "7.05 Abort";
	default: return "Unknown";
	}
}
