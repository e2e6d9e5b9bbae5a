#include "devices/coap_msg.h"

#include <algorithm>
#include <cstring>

#include "devices/coap_option.h"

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

// RFC 7959 section 2.2: NUM << 4 | M << 3 | SZX, with the block size 2^(SZX + 4).
std::uint32_t BlockValue(const COAP_BLOCK& b)
{
	std::uint32_t szx = 0;
	switch(b.Size / 16) {
	case 2: szx = 1; break;
	case 4: szx = 2; break;
	case 8: szx = 3; break;
	case 16: szx = 4; break;
	case 32: szx = 5; break;
	case 64: szx = 6; break;
	case 128: szx = 7; break;
	default: break;
	}
	return (b.Offset / b.Size) << 4 | (b.More ? 8u : 0u) | szx;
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

// The Uri-Path of a message as its options take it: without one leading "/", split at
// every "/", empty pieces included.
struct URI_PATH {
	std::string_view segments;
};

URI_PATH PathOf(std::string_view path)
{
	if(!path.empty() && path.front() == '/')
		path.remove_prefix(1);
	return {path};
}

// Calls `put(number, value)` for each option of `msg` in ascending number order, the
// value a byte string, an unsigned number or the whole Uri-Path.
template <class F>
void ForEachOption(const COAP_MSG& msg, F put)
{
	if(!msg.UriHost.empty())
		put(kOptUriHost, std::string_view(msg.UriHost));
	if(msg.HasObserve)
		put(kOptObserve, msg.Observe & 0xFFFFFF); // RFC 7641: at most 3 bytes
	if(!msg.UriPath.empty())
		put(kOptUriPath, PathOf(msg.UriPath));
	if(msg.Format != 0)
		put(kOptContentFormat, static_cast<std::uint32_t>(msg.Format));
	if(msg.HasMaxAge)
		put(kOptMaxAge, msg.MaxAge);
	if(!msg.UriQuery.empty())
		put(kOptUriQuery, std::string_view(msg.UriQuery));
	if(msg.Block2.Has)
		put(kOptBlock2, BlockValue(msg.Block2));
	if(msg.Block1.Has)
		put(kOptBlock1, BlockValue(msg.Block1));
}

// The bytes of one option, or 0 when its value is too long for an option.
std::size_t OptionSize(std::uint32_t delta, std::string_view value)
{
	return value.size() <= kCoapMaxOptionExt ? CoapOptionSize(delta, value.size()) : 0;
}
std::size_t OptionSize(std::uint32_t delta, std::uint32_t value)
{
	return CoapOptionSize(delta, CoapUintSize(value));
}
// The Uri-Path options take the path's bytes, the separators standing in for the headers
// of all but the first; segments of 13 bytes or more have extension bytes. The first
// segment's delta is below 13 (no option before it is above 6), the others' 0.
std::size_t OptionSize(std::uint32_t, URI_PATH path)
{
	std::string_view rest = path.segments;
	std::size_t size = rest.size() + 1;
	if(rest.size() < 13)
		return size;
	for(;;) {
		const size_t slash = rest.find('/');
		const size_t length = std::min(slash, rest.size());
		if(length > kCoapMaxOptionExt)
			return 0;
		size += length >= 269 ? 2 : length >= 13 ? 1 : 0;
		if(slash == std::string_view::npos)
			return size;
		rest.remove_prefix(slash + 1);
	}
}

char* WriteOption(char* out, std::uint32_t previous, std::uint32_t number, std::string_view value)
{
	return CoapWriteOption(out, previous, number, value);
}
char* WriteOption(char* out, std::uint32_t previous, std::uint32_t number, std::uint32_t value)
{
	return CoapWriteOption(out, previous, number, value);
}
char* WriteOption(char* out, std::uint32_t previous, std::uint32_t number, URI_PATH path)
{
	const char* p = path.segments.data();
	const char* const end = p + path.segments.size();
	for(;;) {
		const char* slash = p;
		while(slash != end && *slash != '/')
			++slash;
		out = CoapWriteOption(out, previous, number, std::string_view(p, static_cast<size_t>(slash - p)));
		previous = number;
		if(slash == end)
			return out;
		p = slash + 1;
	}
}

} // namespace

std::size_t CoapEncodedSize(const COAP_MSG& msg)
{
	if(msg.Token.size() > kCoapMaxTokenLen)
		return 0;
	if((msg.Block1.Has && msg.Block1.Size == 0) || (msg.Block2.Has && msg.Block2.Size == 0))
		return 0;
	// The path and the payload usually live apart from the message: their loads start
	// together instead of one after the other.
	__builtin_prefetch(msg.UriPath.data());
	__builtin_prefetch(msg.Payload.data());
	std::size_t size = 4 + msg.Token.size();
	std::uint32_t last = 0;
	bool ok = true;
	ForEachOption(msg, [&](std::uint32_t number, auto value) {
		const std::size_t bytes = OptionSize(number - last, value);
		ok = ok && bytes != 0;
		size += bytes;
		last = number;
	});
	if(!ok)
		return 0;
	return msg.Payload.empty() ? size : size + 1 + msg.Payload.size();
}

std::size_t CoapEncode(const COAP_MSG& msg, char* out)
{
	char* const begin = out;
	// RFC 7252 section 3: Ver (01) | T | TKL, then the code as class.detail, then the id.
	*out++ = static_cast<char>(0x40 | (msg.Type & 3) << 4 | msg.Token.size());
	*out++ = static_cast<char>(((msg.Code % 100) & 0x1F) | (msg.Code / 100) << 5);
	*out++ = static_cast<char>(msg.Id >> 8);
	*out++ = static_cast<char>(msg.Id);
	if(!msg.Token.empty())
		std::memcpy(out, msg.Token.data(), msg.Token.size());
	out += msg.Token.size();

	std::uint32_t last = 0;
	ForEachOption(msg, [&](std::uint32_t number, auto value) {
		out = WriteOption(out, last, number, value);
		last = number;
	});

	if(!msg.Payload.empty()) {
		*out++ = static_cast<char>(0xFF);
		std::memcpy(out, msg.Payload.data(), msg.Payload.size());
		out += msg.Payload.size();
	}
	return static_cast<std::size_t>(out - begin);
}

std::string CoapEncode(const COAP_MSG& msg)
{
	std::string out;
	const std::size_t size = CoapEncodedSize(msg);
	if(size == 0)
		return out;
	out.resize(size);
	CoapEncode(msg, out.data());
	return out;
}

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
	// (its Uri-Host or Uri-Path) carries over.
	msg = COAP_MSG();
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
