// Datagrams from the network through a DTLS socket: the listener's per-sender sessions (the
// cookie exchange is waved through here so that any datagram can start a session) and a
// device's client session waiting for its server's flight. Whatever arrives, a read never
// gives more than the buffer, sessions stay one per sender, and ticking and closing end
// cleanly. The sessions are the real ones.
// Input: one byte choosing the listener (even) or the client (odd), then datagrams, each
// one byte choosing the sender (listener only), two bytes of length and the bytes.

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>

#include <sys/socket.h>

#include "base/clock.h"
#include "net/skt.h"
#include "security/tls/dtls_peer.h"

namespace {

void Check(bool ok)
{
	if(!ok)
		std::abort();
}

// Time moves only when the target says so.
class STEP_CLOCK final : public CLOCK {
public:
	std::int64_t UnixNow() const override { return 1'800'000'000 + mono_ / 1000; }
	LOCAL_TIME LocalNow() const override { return {2026, 12, 14, 23, 59, 59, 1}; }
	std::int64_t MonotonicMs() const override { return mono_; }
	void AdvanceMs(std::int64_t ms) { mono_ += ms; }

private:
	std::int64_t mono_ = 1'000'000;
};

// The real sessions, with every sender admitted at once.
class OPEN_FACTORY final : public DTLS_PEER_FACTORY {
public:
	explicit OPEN_FACTORY(const CLOCK& clock) : real_(clock) {}
	std::unique_ptr<DTLS_PEER> NewClient(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                     const DTLS_KEYS& keys) override
	{
		return real_.NewClient(fd, peer, peerLen, keys);
	}
	bool Admit(int, const sockaddr_storage&, socklen_t, const std::uint8_t*, size_t len) override { return len > 0; }
	std::unique_ptr<DTLS_PEER> NewServer(int fd, const sockaddr_storage& peer, socklen_t peerLen,
	                                     const DTLS_KEYS& keys) override
	{
		return real_.NewServer(fd, peer, peerLen, keys);
	}

private:
	DTLS_SESSION_FACTORY real_;
};

int PortOf(const SKT& s)
{
	SOCK_ADDR a;
	a.Len = sizeof a.Storage;
	getsockname(s.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
	return a.Port();
}

const std::string kLoop = "127.0.0.1";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size == 0)
		return 0;
	static STEP_CLOCK clock;
	static OPEN_FACTORY factory(clock);
	SetDtlsFactory(&factory);

	const bool listener = data[0] % 2 == 0;
	SKT target(clock);
	target.Datagram = true;
	target.UseDtls(true);
	target.PskKey = "fuzz-key";
	target.PskId = "fuzz";
	target.AcceptSessions = listener;
	SKT senders[2];
	for(SKT& s : senders) {
		s.Datagram = true;
		if(!s.Open(0, false, false, &kLoop, 0))
			return 0;
	}
	if(listener) {
		if(!target.Open(0, false, false, &kLoop, 0))
			return 0;
	}
	else {
		// The device's first send starts its handshake towards the first sender.
		const std::uint8_t ping[] = {0x40, 0x01, 0x00, 0x01};
		(void)target.SendTo(ping, sizeof ping, &kLoop, PortOf(senders[0]), 0);
	}
	const int port = PortOf(target);

	std::uint8_t buf[1500];
	size_t at = 1;
	while(at + 3 <= size) {
		SKT& from = senders[listener ? data[at] % 2 : 0];
		const size_t len = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
		at += 3;
		(void)from.SendTo(data + at, len, &kLoop, port, 0);
		at += len;
		clock.AdvanceMs(50);
		for(int reads = 0; reads < 16; reads++) {
			std::string sender;
			const int n = target.Recv(buf, sizeof buf, &sender);
			Check(n <= static_cast<int>(sizeof buf));
			if(n <= 0)
				break;
		}
		Check(target.SessionCount() <= 2);
		(void)target.TickSessions();
	}
	clock.AdvanceMs(3'600'000);
	(void)target.TickSessions();
	target.Close();
	Check(target.SessionCount() == 0);
	SetDtlsFactory(nullptr);
	return 0;
}
