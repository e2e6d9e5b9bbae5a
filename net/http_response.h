#pragma once

// HTTP_RESPONSE_PARSER: reads one HTTP/1.1 response (RFC 9112) from bytes as they arrive.
//
//   status-line = HTTP-version SP status-code SP [ reason-phrase ] CRLF
//   *( field-name ":" OWS field-value OWS CRLF )
//   CRLF
//   [ message-body ]
//
// The body is framed by Transfer-Encoding: chunked (section 7.1), else by Content-Length,
// else by the end of the connection (section 6.3). Interim 1xx responses are skipped.
// Nothing here throws: malformed input, oversized heads and bodies past the cap end in
// Failed() with a reason in Error().

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HTTP_RESPONSE_PARSER {
public:
	static constexpr size_t kMaxHead = 64 * 1024; // status line and header fields
	static constexpr size_t kMaxChunkLine = 1024; // chunk size line with extensions

	explicit HTTP_RESPONSE_PARSER(size_t maxBody) : maxBody_(maxBody) {}

	// Feed: takes the next bytes of the connection. False once the response is malformed
	// (Failed()); bytes after a complete response are ignored.
	bool Feed(std::string_view data);

	// Finish: the peer closed the connection. Completes a body that runs to the close;
	// any other unfinished response fails as truncated. Answers Done().
	bool Finish();

	bool HeadDone() const { return headDone_; }
	bool Done() const { return state_ == kDone; }
	bool Failed() const { return state_ == kFailed; }
	const std::string& Error() const { return error_; }

	int Status() const { return status_; }
	const std::string& Reason() const { return reason_; }
	// Header fields in order of arrival, names as sent.
	const std::vector<std::pair<std::string, std::string>>& Headers() const { return headers_; }
	// Header: the value of the first field named `name` (case-insensitive); empty if none.
	std::string Header(std::string_view name) const;
	const std::string& Body() const { return body_; }

private:
	enum STATE { kHead, kSizedBody, kCloseBody, kChunkSize, kChunkData, kChunkEnd, kTrailers, kDone, kFailed };

	// What one step of Feed leaves: go on in the next state, or return from Feed asking for
	// more data (kWait) or having failed (kStop).
	enum STEP { kNext, kWait, kStop };

	bool Fail(std::string why);
	STEP FailStep(std::string why)
	{
		Fail(std::move(why));
		return kStop;
	}
	STEP HeadStep();
	STEP ChunkSizeStep();
	STEP ChunkEndStep();
	// Trailer fields: read and dropped.
	STEP TrailerStep();
	bool ParseHead(std::string_view head);
	bool ParseStatusLine(std::string_view line);
	bool ParseField(std::string_view line);
	bool ChooseFraming();
	bool AddBody(std::string_view data);
	// TakeDue: moves what is buffered of the left_ bytes still due into the body.
	bool TakeDue();
	// TakeLine: the next line of buf_ without its CRLF (or bare LF); false while no
	// complete line is buffered.
	bool TakeLine(std::string& line, size_t limit, const char* what);

	size_t maxBody_;
	STATE state_ = kHead;
	bool headDone_ = false;
	std::string error_;
	std::string buf_;
	int status_ = 0;
	std::string reason_;
	std::vector<std::pair<std::string, std::string>> headers_;
	std::string body_;
	std::uint64_t left_ = 0; // bytes still due in a sized body or the current chunk
	size_t trailerBytes_ = 0;
	size_t scan_ = 0; // where the search for the head's end resumes
};
