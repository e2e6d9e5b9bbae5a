#pragma once

// A TLS engine over fixed input bytes, for the fuzz targets: it reads the fuzz input as
// what the peer sent (a stream, or datagrams cut by a 2-byte length) and drops what it
// writes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "security/tls/tls.h"

class FUZZ_TLS : public TLS {
public:
	FUZZ_TLS(int mode, const std::uint8_t* data, std::size_t size, bool dtls) : mode_(mode), dtls_(dtls)
	{
		if(!dtls) {
			stream_.assign(reinterpret_cast<const char*>(data), size);
			return;
		}
		while(size >= 2) {
			std::size_t n = std::min<std::size_t>(std::size_t(data[0]) << 8 | data[1], size - 2);
			datagrams_.emplace_back(reinterpret_cast<const char*>(data + 2), n);
			data += 2 + n;
			size -= 2 + n;
		}
		SetDtls();
	}
	int GetMode() override { return mode_; }
	void SetMode(int mode) override { mode_ = mode; }
	bool RawWait(int, std::int64_t) override { return false; }
	int RawRecv(void* buffer, int length) override
	{
		std::string& src = dtls_ ? current_ : stream_;
		if(dtls_ && at_ >= current_.size()) {
			if(next_ >= datagrams_.size())
				return 0;
			current_ = datagrams_[next_++];
			at_ = 0;
		}
		std::size_t n = std::min(std::size_t(length), src.size() - at_);
		std::memcpy(buffer, src.data() + at_, n);
		at_ += n;
		if(n == 0 && !dtls_)
			eof_ = true;
		return int(n);
	}
	int RawSend(const void*, int length) override { return length; }
	void RawClose() override {}
	bool IsEof() override { return eof_; }
	void SetEof() override { eof_ = true; }
	void SetError(const char*, int, const std::string&) override {}
	void ClearError() override {}
	bool IsError() override { return false; }
	bool IsOpen() override { return true; }
	std::string GetPeerKey() override { return "fuzz"; }
	void Pause(int) override {}

private:
	int mode_;
	bool dtls_;
	bool eof_ = false;
	std::string stream_, current_;
	std::vector<std::string> datagrams_;
	std::size_t next_ = 0, at_ = 0;
};
