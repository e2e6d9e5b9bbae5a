/*
 * Wraps one DTLS_SESS per peer in the DTLS_PEER interface and builds these wrappers for client and
 * server use. On the server side Admit answers a ClientHello that has no valid cookie without
 * making a session. NewClient and NewServer both end in NewSession, which sets clock, cache, key
 * and role before it starts the engine. From then on the owner feeds a datagram, calls Handshake
 * or RecvData to consume it, and calls Tick to drive the resend timer.
 */
#include "security/tls/dtls_peer.h"

#include "base/clock.h"
#include "security/crypto/const_time.h"
#include "security/tls/dtls_session.h"

namespace {

class DTLS_SESS_PEER final : public DTLS_PEER {
public:
	explicit DTLS_SESS_PEER(const DTLS_KEYS& keys) : lookup_(keys.PskLookup) {}
	~DTLS_SESS_PEER() override { sess_.Feed(nullptr, 0); }

	DTLS_SESS& Session() { return sess_; }
	// The engine's server hook: a client's identity to its key (empty: unknown).
	static std::string Lookup(void* context, std::string_view identity)
	{
		return static_cast<DTLS_SESS_PEER*>(context)->lookup_(identity);
	}
	bool HasLookup() const { return bool(lookup_); }

	int Mode() const override { return sess_.CurrentMode(); }
	int Alert() const override { return sess_.LastAlert(); }
	void Feed(const std::uint8_t* data, size_t len) override { sess_.Feed(data, len); }
	size_t Unread() const override { return sess_.Unread(); }
	bool Handshake() override
	{
		// The step's own result is dropped because 0 means finished as well as failed; mode and
		// state tell the two apart.
		sess_.Handshake();
		return sess_.GetMode() == TLS_MODE_CONNECTED || Alive();
	}
	int RecvData(std::uint8_t* out, size_t size) override
	{
		int n = sess_.RecvData(out, size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size));
		return n < 0 ? -1 : n;
	}
	int WriteData(const std::uint8_t* data, size_t len) override
	{
		// The limit is the plaintext of one record, 16384 bytes. The answer is the payload length,
		// not the larger record size that WriteRecord returns.
		if(len > kTlsMaxPlain || sess_.GetMode() != TLS_MODE_CONNECTED)
			return -1;
		return sess_.WriteRecord(data, int(len), TLS_CONTENT_APPLICATION, true) < 0 ? -1 : int(len);
	}
	bool Tick() override { return sess_.Retransmit() && Alive(); }

private:
	// Neither failed nor closed by the peer's close_notify.
	bool Alive() const { return sess_.GetState() != TLS_STATE_FAILED && sess_.GetState() != TLS_STATE_CLOSED; }

	DTLS_SESS sess_;
	std::function<std::string(std::string_view)> lookup_;
};

} // namespace

DTLS_SESSION_FACTORY::DTLS_SESSION_FACTORY(const CLOCK& clock, TLS_SESSION_CACHE* cache) : clock_(clock), cache_(cache)
{}

std::unique_ptr<DTLS_PEER> DTLS_SESSION_FACTORY::NewSession(int fd, const sockaddr_storage& peer, socklen_t peerLen,
                                                            const DTLS_KEYS& keys, bool server)
{
	auto p = std::make_unique<DTLS_SESS_PEER>(keys);
	DTLS_SESS& s = p->Session();
	s.SetClock(&clock_);
	if(cache_)
		s.SetSessionCache(cache_);
	if(server) {
		// Without a look-up the one key serves any identity.
		s.SetPsk(keys.PskKey, {});
		// The raw pointer stays good when p is moved to the caller, since the object keeps its
		// place on the heap.
		if(p->HasLookup())
			s.SetPskLookup(&DTLS_SESS_PEER::Lookup, p.get());
		s.AttachServer(fd, peer, peerLen);
	}
	else {
		s.SetPsk(keys.PskKey, keys.PskId);
		s.AttachClient(fd, peer, peerLen);
	}
	// Start takes the role from the mode that the attach call has set, so it has to come last. On
	// failure the half-made session dies with p.
	if(!s.Start(true))
		return nullptr;
	return p;
}

std::unique_ptr<DTLS_PEER> DTLS_SESSION_FACTORY::NewClient(int fd, const sockaddr_storage& peer, socklen_t peerLen,
                                                           const DTLS_KEYS& keys)
{
	// Without a key a device session could only offer certificate suites it cannot check.
	if(keys.PskKey.empty())
		return nullptr;
	return NewSession(fd, peer, peerLen, keys, false);
}

std::unique_ptr<DTLS_PEER> DTLS_SESSION_FACTORY::NewServer(int fd, const sockaddr_storage& peer, socklen_t peerLen,
                                                           const DTLS_KEYS& keys)
{
	if(keys.PskKey.empty() && !keys.PskLookup)
		return nullptr;
	return NewSession(fd, peer, peerLen, keys, true);
}

bool DTLS_SESSION_FACTORY::Admit(int fd, const sockaddr_storage& peer, socklen_t peerLen, const std::uint8_t* data,
                                 size_t len)
{
	DTLS_HELLO_VIEW hello;
	if(!ParseDtlsClientHello(data, len, hello))
		return false;
	if(cookie_.Check(peer, peerLen, hello))
		return true;
	std::string cookie = cookie_.Make(peer, peerLen, hello);
	if(cookie.empty() || fd < 0)
		return false;
	// A lost reply needs no care here: no session was made, and a DTLS client repeats its hello on
	// its own timer.
	std::string hvr = HelloVerifyRequest(hello, cookie);
	(void)sendto(fd, hvr.data(), hvr.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer),
	             peerLen);
	return false;
}

void InstallDtlsSessions()
{
	// Static, so that the address handed over stays valid after this function returns.
	static DTLS_SESSION_FACTORY factory(SystemClock());
	SetDtlsFactory(&factory);
}
