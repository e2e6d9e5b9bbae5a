#include "net/http_response.h"

#include <algorithm>
#include <charconv>

#include "base/format.h"

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
	auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
	return a.size() == b.size() &&
	       std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// tchar of RFC 9110 section 5.6.2.
bool IsTokenChar(char c)
{
	if((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
		return true;
	return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view TrimOws(std::string_view s)
{
	while(!s.empty() && (s.front() == ' ' || s.front() == '\t'))
		s.remove_prefix(1);
	while(!s.empty() && (s.back() == ' ' || s.back() == '\t'))
		s.remove_suffix(1);
	return s;
}

// A whole decimal or hexadecimal number without sign or blanks; false on overflow.
bool ParseNumber(std::string_view s, int base, std::uint64_t& out)
{
	if(s.empty())
		return false;
	auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
	return ec == std::errc() && end == s.data() + s.size() && s.front() != '+' && s.front() != '-';
}

} // namespace

bool HTTP_RESPONSE_PARSER::Fail(std::string why)
{
	if(state_ != kFailed) {
		state_ = kFailed;
		error_ = std::move(why);
	}
	return false;
}

std::string HTTP_RESPONSE_PARSER::Header(std::string_view name) const
{
	for(const auto& [key, value] : headers_)
		if(EqualNoCase(key, name))
			return value;
	return {};
}

bool HTTP_RESPONSE_PARSER::TakeLine(std::string& line, size_t limit, const char* what)
{
	size_t lf = buf_.find('\n');
	if(lf == std::string::npos) {
		if(buf_.size() > limit)
			return Fail(Format("The server's %s is too long", what));
		return false;
	}
	if(lf > limit)
		return Fail(Format("The server's %s is too long", what));
	size_t end = lf > 0 && buf_[lf - 1] == '\r' ? lf - 1 : lf;
	line.assign(buf_, 0, end);
	buf_.erase(0, lf + 1);
	return true;
}

HTTP_RESPONSE_PARSER::STEP HTTP_RESPONSE_PARSER::HeadStep()
{
	// The head ends at the first empty line (CRLF CRLF, or bare LFs, section 2.2).
	size_t from = scan_;
	size_t end = buf_.find("\n\r\n", from);
	size_t skip = 3;
	size_t bare = buf_.find("\n\n", from);
	if(bare != std::string::npos && (end == std::string::npos || bare < end)) {
		end = bare;
		skip = 2;
	}
	if(end == std::string::npos) {
		if(buf_.size() > kMaxHead)
			return FailStep("The server's reply header is too long");
		scan_ = buf_.size() > 2 ? buf_.size() - 2 : 0;
		return kWait;
	}
	if(end + skip > kMaxHead)
		return FailStep("The server's reply header is too long");
	scan_ = 0;
	std::string head = buf_.substr(0, end + 1);
	buf_.erase(0, end + skip);
	return ParseHead(head) ? kNext : kStop;
}

HTTP_RESPONSE_PARSER::STEP HTTP_RESPONSE_PARSER::ChunkSizeStep()
{
	std::string line;
	if(!TakeLine(line, kMaxChunkLine, "chunk size line"))
		return Failed() ? kStop : kWait;
	// chunk = chunk-size [ chunk-ext ] CRLF; extensions are ignored (section 7.1.1).
	std::string_view size = line;
	size = TrimOws(size.substr(0, size.find(';')));
	if(!ParseNumber(size, 16, left_))
		return FailStep("The server sent a malformed chunk size");
	if(left_ > maxBody_ - std::min(maxBody_, body_.size()))
		return FailStep(Format("The reply is larger than %u bytes", maxBody_));
	state_ = left_ == 0 ? kTrailers : kChunkData;
	return kNext;
}

HTTP_RESPONSE_PARSER::STEP HTTP_RESPONSE_PARSER::ChunkEndStep()
{
	std::string line;
	if(!TakeLine(line, 2, "chunk end"))
		return Failed() ? kStop : kWait;
	if(!line.empty())
		return FailStep("The server sent a chunk longer than announced");
	state_ = kChunkSize;
	return kNext;
}

HTTP_RESPONSE_PARSER::STEP HTTP_RESPONSE_PARSER::TrailerStep()
{
	// Trailer fields are read and dropped (section 7.1.2); an empty line ends them.
	std::string line;
	if(!TakeLine(line, kMaxHead, "trailer"))
		return Failed() ? kStop : kWait;
	trailerBytes_ += line.size() + 2;
	if(trailerBytes_ > kMaxHead)
		return FailStep("The server's trailer is too long");
	if(line.empty())
		state_ = kDone;
	return kNext;
}

bool HTTP_RESPONSE_PARSER::Feed(std::string_view data)
{
	if(state_ == kFailed)
		return false;
	if(state_ == kDone)
		return true;
	buf_.append(data);
	for(;;) {
		STEP step = kNext;
		switch(state_) {
		case kHead: step = HeadStep(); break;
		case kSizedBody:
			if(!TakeDue())
				return false;
			if(left_ == 0)
				state_ = kDone;
			return true;
		case kCloseBody:
			if(!AddBody(buf_))
				return false;
			buf_.clear();
			return true;
		case kChunkSize: step = ChunkSizeStep(); break;
		case kChunkData:
			if(!TakeDue())
				return false;
			if(left_ > 0)
				return true;
			state_ = kChunkEnd;
			break;
		case kChunkEnd: step = ChunkEndStep(); break;
		case kTrailers: step = TrailerStep(); break;
		case kDone: return true;
		case kFailed: return false;
		}
		if(step != kNext)
			return step == kWait;
	}
}

bool HTTP_RESPONSE_PARSER::Finish()
{
	if(state_ == kCloseBody)
		state_ = kDone;
	else if(state_ != kDone && state_ != kFailed)
		Fail(headDone_ ? "The connection closed before the whole reply arrived"
		               : "The connection closed without a complete reply");
	return Done();
}

bool HTTP_RESPONSE_PARSER::TakeDue()
{
	size_t take = static_cast<size_t>(std::min<std::uint64_t>(left_, buf_.size()));
	if(!AddBody(std::string_view(buf_).substr(0, take)))
		return false;
	buf_.erase(0, take);
	left_ -= take;
	return true;
}

bool HTTP_RESPONSE_PARSER::AddBody(std::string_view data)
{
	if(data.size() > maxBody_ - std::min(maxBody_, body_.size()))
		return Fail(Format("The reply is larger than %u bytes", maxBody_));
	body_.append(data);
	return true;
}

bool HTTP_RESPONSE_PARSER::ParseHead(std::string_view head)
{
	std::vector<std::string_view> lines;
	while(!head.empty()) {
		size_t lf = head.find('\n');
		std::string_view line = head.substr(0, lf);
		if(!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		lines.push_back(line);
		head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
	}
	headers_.clear();
	if(lines.empty() || !ParseStatusLine(lines.front()))
		return false;
	for(size_t i = 1; i < lines.size(); i++)
		if(!ParseField(lines[i]))
			return false;
	if(status_ >= 100 && status_ < 200) {
		if(status_ == 101)
			return Fail("The server switched to another protocol");
		return true; // interim response: the final one follows (RFC 9110 section 15.2)
	}
	headDone_ = true;
	return ChooseFraming();
}

bool HTTP_RESPONSE_PARSER::ParseStatusLine(std::string_view line)
{
	if(line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[7] < '0' || line[7] > '9' || line[8] != ' ')
		return Fail("The server's reply is not HTTP/1.x");
	std::uint64_t code = 0;
	if(!ParseNumber(line.substr(9, 3), 10, code) || code < 100 || code > 599 || (line.size() > 12 && line[12] != ' '))
		return Fail("The server sent a malformed status line");
	status_ = static_cast<int>(code);
	reason_ = line.size() > 13 ? std::string(line.substr(13)) : std::string();
	return true;
}

bool HTTP_RESPONSE_PARSER::ParseField(std::string_view line)
{
	// No white space before the colon and no obsolete line folding (RFC 9112 section 5).
	size_t colon = line.find(':');
	if(colon == 0 || colon == std::string_view::npos)
		return Fail("The server sent a malformed header field");
	std::string_view name = line.substr(0, colon);
	if(!std::all_of(name.begin(), name.end(), IsTokenChar))
		return Fail("The server sent a malformed header field");
	std::string_view value = TrimOws(line.substr(colon + 1));
	if(std::any_of(value.begin(), value.end(), [](char c) { return c == '\0' || c == '\r'; }))
		return Fail("The server sent a malformed header field");
	headers_.emplace_back(name, value);
	return true;
}

bool HTTP_RESPONSE_PARSER::ChooseFraming()
{
	if(status_ == 204 || status_ == 304) {
		state_ = kDone;
		return true;
	}
	// Transfer-Encoding overrides Content-Length (RFC 9112 section 6.3); chunked must
	// be the final coding, and it is the only one we accept.
	bool chunked = false;
	bool lengthSeen = false;
	std::uint64_t length = 0;
	for(const auto& [key, value] : headers_) {
		if(EqualNoCase(key, "Transfer-Encoding")) {
			if(!EqualNoCase(value, "chunked") || chunked)
				return Fail(Format("The server used an unsupported transfer coding \"%s\"", value));
			chunked = true;
		}
		else if(EqualNoCase(key, "Content-Length")) {
			std::uint64_t n = 0;
			if(!ParseNumber(value, 10, n) || (lengthSeen && n != length))
				return Fail("The server sent a malformed Content-Length");
			lengthSeen = true;
			length = n;
		}
	}
	if(chunked)
		state_ = kChunkSize;
	else if(lengthSeen) {
		if(length > maxBody_)
			return Fail(Format("The reply is larger than %u bytes", maxBody_));
		left_ = length;
		state_ = length == 0 ? kDone : kSizedBody;
	}
	else
		state_ = kCloseBody;
	return true;
}
