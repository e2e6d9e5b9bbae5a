#pragma once

// TLS_SESSION_CACHE: the process-wide store of resumable sessions shared by every TLS
// engine: TLS 1.2 sessions with their master secret and TLS 1.3 tickets with their
// resumption PSK. A client finds what to offer by its peer key (role, transport, server
// name or peer address and port, PSK identity), so a session is only ever offered to the
// peer that issued it; a server finds what a ClientHello offers by session id or ticket.
// One lock guards everything; lookups hand out copies. Secrets are wiped when an entry
// or a copy goes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CLOCK;

struct TLS_SESSION {
	std::string peerKey; // client entries: who the session belongs to; server: empty
	bool server = false; // issued by this process as a server
	bool dtls = false;
	std::string sessionId;
	std::string ticket;
	std::string ticketNonce;
	std::uint32_t suite = 0;
	std::uint32_t recordVersion = 0;
	std::uint32_t maxVersion = 0;
	std::uint32_t version = 0;
	std::string secret; // TLS 1.2 master secret (48) or TLS 1.3 resumption PSK (32)
	std::uint32_t ageAdd = 0;
	std::int64_t issued = 0; // seconds since 1970
	std::int64_t expires = 0;
	std::int64_t lastUse = 0;

	TLS_SESSION() = default;
	TLS_SESSION(const TLS_SESSION&) = default;
	TLS_SESSION& operator=(const TLS_SESSION&) = default;
	// A move takes the secret and leaves none of its bytes behind in the source.
	TLS_SESSION(TLS_SESSION&& other) noexcept;
	TLS_SESSION& operator=(TLS_SESSION&& other) noexcept;
	~TLS_SESSION();
};

class TLS_SESSION_CACHE {
public:
	static constexpr std::size_t kMaxEntries = 1000;
	static constexpr std::int64_t kLifetime = 86400;
	static constexpr std::int64_t kSweepInterval = 3600;

	explicit TLS_SESSION_CACHE(const CLOCK& clock);
	TLS_SESSION_CACHE(const TLS_SESSION_CACHE&) = delete;
	TLS_SESSION_CACHE& operator=(const TLS_SESSION_CACHE&) = delete;
	~TLS_SESSION_CACHE();

	// FindForPeer: the newest unexpired client session of that peer key and transport;
	// expired ones met on the way are removed. Marks the entry used.
	[[nodiscard]] std::optional<TLS_SESSION> FindForPeer(const std::string& peerKey, bool dtls);
	// FindById, FindByTicket: an unexpired server-issued (server true) or client-held
	// (server false) entry; an empty id or ticket finds nothing.
	[[nodiscard]] std::optional<TLS_SESSION> FindById(const std::string& sessionId, bool server, bool dtls);
	[[nodiscard]] std::optional<TLS_SESSION> FindByTicket(const std::string& ticket, bool server, bool dtls);
	// Store: a new entry; issued and last use now; expiry from `lifetime` seconds (0: the
	// default day), never beyond the default day. Sweeps first; at the limit the least
	// recently used entry goes. A client entry replaces older ones of the same peer key.
	void Store(TLS_SESSION session, std::int64_t lifetime = 0);
	// RemoveById: drops every entry with that session id (a fatal alert ended it).
	void RemoveById(const std::string& sessionId);
	// RemoveByTicket: drops the entry of that ticket (TLS 1.3 tickets are used once).
	void RemoveByTicket(const std::string& ticket);
	// Sweep: at most once an hour, drops expired entries.
	void Sweep();
	void Clear();
	[[nodiscard]] std::size_t Size() const;

private:
	std::optional<TLS_SESSION> FindWhere(const std::string& value, bool server, bool dtls,
	                                     std::string TLS_SESSION::*field);
	void SweepLocked(std::int64_t now);
	void EraseLocked(std::size_t index);

	const CLOCK& clock_;
	mutable std::mutex lock_;
	std::vector<std::unique_ptr<TLS_SESSION>> entries_;
	std::int64_t lastSweep_;
};

// The cache every engine uses unless told otherwise.
TLS_SESSION_CACHE& TheTlsSessionCache();
