/*
 * Keeps resumable sessions in one vector ordered by arrival, newest last, and searches it linearly
 * from the back. Store stamps the times, replaces a client peer's older entry, makes room and
 * appends; the finders refresh lastUse, which decides who is evicted at the limit. The *Locked
 * helpers take no lock themselves: the mutex is not recursive, so their callers must already hold
 * it.
 */
#include "security/tls/tls_session_cache.h"

#include <algorithm>

#include "base/clock.h"
#include "security/crypto/const_time.h"

TLS_SESSION::~TLS_SESSION()
{
	// Each copy handed out by a lookup owns its own secret, so each one wipes its own here.
	SecureWipe(secret.data(), secret.size());
}

TLS_SESSION::TLS_SESSION(TLS_SESSION&& other) noexcept
{
	*this = std::move(other);
}

TLS_SESSION& TLS_SESSION::operator=(TLS_SESSION&& other) noexcept
{
	// Without this test a self-move would wipe the very secret it is meant to keep.
	if(this == &other)
		return *this;
	peerKey = std::move(other.peerKey);
	server = other.server;
	dtls = other.dtls;
	sessionId = std::move(other.sessionId);
	ticket = std::move(other.ticket);
	ticketNonce = std::move(other.ticketNonce);
	suite = other.suite;
	recordVersion = other.recordVersion;
	maxVersion = other.maxVersion;
	version = other.version;
	// The buffers trade places; the one the source keeps is wiped whole, since a short
	// string's bytes stay in it after a plain move.
	WipeString(secret);
	secret.swap(other.secret);
	WipeString(other.secret);
	ageAdd = other.ageAdd;
	issued = other.issued;
	expires = other.expires;
	lastUse = other.lastUse;
	return *this;
}

// Counting from construction, the first sweep comes no sooner than kSweepInterval seconds later.
TLS_SESSION_CACHE::TLS_SESSION_CACHE(const CLOCK& clock) : clock_(clock), lastSweep_(clock.UnixNow()) {}

TLS_SESSION_CACHE::~TLS_SESSION_CACHE() = default;

TLS_SESSION_CACHE& TheTlsSessionCache()
{
	static TLS_SESSION_CACHE cache(SystemClock());
	return cache;
}

void TLS_SESSION_CACHE::EraseLocked(std::size_t index)
{
	entries_.erase(entries_.begin() + std::ptrdiff_t(index));
}

std::optional<TLS_SESSION> TLS_SESSION_CACHE::FindForPeer(const std::string& peerKey, bool dtls)
{
	std::lock_guard guard(lock_);
	std::int64_t now = clock_.UnixNow();
	// Going backwards meets the newest first, and erasing at i shifts only entries already
	// visited, so the loop can go on.
	for(std::size_t i = entries_.size(); i-- > 0;) {
		TLS_SESSION& e = *entries_[i];
		if(e.server || e.dtls != dtls || e.peerKey != peerKey)
			continue;
		if(e.expires < now) {
			EraseLocked(i);
			continue;
		}
		e.lastUse = now;
		// The copy is made while the guard still holds the lock, so a later erase cannot affect
		// the caller.
		return e;
	}
	return std::nullopt;
}

std::optional<TLS_SESSION> TLS_SESSION_CACHE::FindById(const std::string& sessionId, bool server, bool dtls)
{
	return FindWhere(sessionId, server, dtls, &TLS_SESSION::sessionId);
}

std::optional<TLS_SESSION> TLS_SESSION_CACHE::FindByTicket(const std::string& ticket, bool server, bool dtls)
{
	return FindWhere(ticket, server, dtls, &TLS_SESSION::ticket);
}

// The newest unexpired entry of that role and transport whose `field` equals `value`.
std::optional<TLS_SESSION> TLS_SESSION_CACHE::FindWhere(const std::string& value, bool server, bool dtls,
                                                        std::string TLS_SESSION::*field)
{
	// Entries without an id or ticket hold an empty string there, and an empty value would match
	// them.
	if(value.empty())
		return std::nullopt;
	std::lock_guard guard(lock_);
	std::int64_t now = clock_.UnixNow();
	for(std::size_t i = entries_.size(); i-- > 0;) {
		TLS_SESSION& e = *entries_[i];
		// An entry is still good in the second it expires. Expired ones are passed over here and
		// left for a sweep.
		if(e.server == server && e.dtls == dtls && e.*field == value && e.expires >= now) {
			e.lastUse = now;
			return e;
		}
	}
	return std::nullopt;
}

void TLS_SESSION_CACHE::Store(TLS_SESSION session, std::int64_t lifetime)
{
	std::lock_guard guard(lock_);
	std::int64_t now = clock_.UnixNow();
	SweepLocked(now);
	// Server entries are exempt: their peer keys are all empty, so each new one would otherwise
	// push out the rest.
	if(!session.server)
		for(std::size_t i = entries_.size(); i-- > 0;)
			if(!entries_[i]->server && entries_[i]->dtls == session.dtls && entries_[i]->peerKey == session.peerKey)
				EraseLocked(i);
	while(entries_.size() >= kMaxEntries) {
		std::size_t oldest = 0;
		// The strict comparison gives ties to the lowest index, the entry stored first.
		for(std::size_t i = 1; i < entries_.size(); i++)
			if(entries_[i]->lastUse < entries_[oldest]->lastUse)
				oldest = i;
		EraseLocked(oldest);
	}
	session.issued = now;
	session.lastUse = now;
	// A lifetime of 7200 gives now + 7200; 0, a negative value or 604800 all give now + 86400.
	session.expires = now + (lifetime > 0 && lifetime < kLifetime ? lifetime : kLifetime);
	entries_.push_back(std::make_unique<TLS_SESSION>(std::move(session)));
}

void TLS_SESSION_CACHE::RemoveById(const std::string& sessionId)
{
	if(sessionId.empty())
		return;
	std::lock_guard guard(lock_);
	// Goes on after a match, since a client and a server entry in one process can share an id.
	for(std::size_t i = entries_.size(); i-- > 0;)
		if(entries_[i]->sessionId == sessionId)
			EraseLocked(i);
}

void TLS_SESSION_CACHE::RemoveByTicket(const std::string& ticket)
{
	if(ticket.empty())
		return;
	std::lock_guard guard(lock_);
	for(std::size_t i = entries_.size(); i-- > 0;)
		if(entries_[i]->ticket == ticket)
			EraseLocked(i);
}

void TLS_SESSION_CACHE::Sweep()
{
	std::lock_guard guard(lock_);
	SweepLocked(clock_.UnixNow());
}

void TLS_SESSION_CACHE::SweepLocked(std::int64_t now)
{
	if(now - lastSweep_ < kSweepInterval)
		return;
	// Set before the scan and whether or not anything is dropped, so the vector is scanned at most
	// once per interval.
	lastSweep_ = now;
	for(std::size_t i = entries_.size(); i-- > 0;)
		if(entries_[i]->expires < now || now - entries_[i]->issued > kLifetime)
			EraseLocked(i);
}

void TLS_SESSION_CACHE::Clear()
{
	std::lock_guard guard(lock_);
	entries_.clear();
}

std::size_t TLS_SESSION_CACHE::Size() const
{
	std::lock_guard guard(lock_);
	return entries_.size();
}
