#pragma once

// SKT: the system's non-blocking socket (UDP or TCP, IPv4 or IPv6). One per device, per
// discovery group and per listening address. It opens itself on the first send, binds,
// listens, joins multicast groups and, with DTLS on, runs one DTLS session per peer over
// its one datagram socket. Every open socket is in ThePollSet(), so the main loop wakes
// when it becomes readable. Used from the GUI thread only.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "net/dtls_link.h"
#include "net/sock_addr.h"

class HOST_LOOKUPS;

// Room for one UDP datagram at most (RFC 768 length field, less what we never need).
inline constexpr size_t kDatagramBuffer = 32767;

class SKT {
public:
	explicit SKT(CLOCK& clock = SystemClock());
	virtual ~SKT();
	SKT(const SKT&) = delete;
	SKT& operator=(const SKT&) = delete;

	// 0 closed, 1 listening (stream), 2 bound or joined (datagram), 3 connected stream,
	// 4 created by a send, 5 accepted.
	int SktState = 0;
	bool Ipv6 = false;
	bool ReuseAddr = true;
	bool NonBlocking = true;
	int Backlog = INT_MAX;
	bool Dtls = false;
	bool Datagram = false;
	int Handle = -1;
	SOCK_ADDR Addr;            // the last peer: the last sender, or the last host sent to
	int LastError = 0;         // errno of the last failed operation, 0 none
	int OpenError = 0;         // errno of the last failed attempt to make the socket, 0 made
	int LastAlert = 0;         // alert of the last DTLS session that failed
	bool SessionReady = false; // the last Recv finished a DTLS handshake: sends now go out
	int RecvBackoff = 0;       // polls during which the owning device does not read
	std::int64_t LastSweep = 0;
	std::string PskKey, PskId; // given to every new session; secrets
	// Server sessions are made only on a socket that accepts them (a DTLS listener); a
	// device's own socket never starts one for a sender it did not talk to first.
	bool AcceptSessions = false;
	// Server sessions: the key of a client's PSK identity (`sender` is its address text),
	// empty when the identity is unknown. Unset: PskKey for any identity.
	std::function<std::string(std::string_view identity, const std::string& sender)> PskLookup;
	HOST_LOOKUPS* Lookups = nullptr; // host-name look-ups; nullptr: the process-wide ones
	// Called by the main loop's poll step while the socket is readable; the owner reads it.
	// Unset: the holder reads the socket in a poll step of its own.
	std::function<void()> OnReadable;

	void UseDtls(bool on) { Dtls = on; }

	// Open makes a socket of the family and kind, sets its options and binds it to `addr`
	// (nullptr: any IPv4 address) and `port`; a stream socket then listens. False (with
	// LastError) when making, binding or listening fails.
	[[nodiscard]] bool Open(int port, bool stream, bool ipv6, const std::string* addr, int adapterNumber);

	// JoinGroup joins (or leaves) the multicast `group` on the interface with address
	// `ifaceAddr` (IPv4) or adapter `adapterNumber` (IPv6); the socket is bound to `port`,
	// and plain sends go to the group. With `loopback` our own group traffic comes back.
	[[nodiscard]] bool JoinGroup(int port, const std::string& group, const std::string& ifaceAddr, int adapterNumber,
	                             bool join, bool loopback);

	// Close ends every session and closes the handle.
	virtual void Close();
	bool CloseSocket();

	// Recv reads one datagram: its length (plaintext with DTLS), 0 when nothing is waiting
	// (or a handshake consumed it, or it was truncated, or no session takes it), negative on
	// failure. `sender`, when given, receives the sender's address text. With DTLS a peer
	// may pack several records into one datagram: the first one's plaintext is returned and
	// the others' are kept, in order, for the following calls.
	// A caller about to read up to `batch` datagrams in a row lets a plain datagram socket
	// take them from the kernel in one call (recvmmsg); the ones after the first are handed
	// out by the next calls, so the caller must make them (or until Recv gives 0).
	int Recv(std::uint8_t* buf, size_t size, std::string* sender = nullptr, int batch = 1);
	// The last Recv left nothing behind: the kernel had no further datagram and none is
	// read ahead. (Unknown after a read of one datagram: false.)
	bool Drained = false;
	// Datagrams one Recv takes from the kernel at most.
	static constexpr int kMaxBatch = 16;

	// Send sends to the last peer (Addr).
	[[nodiscard]] bool Send(const std::uint8_t* data, size_t len);

	// SendTo sends to `host` (an address literal or a host name) and `port`, opening the
	// socket when needed. False when it did not go out: the address does not parse, the
	// name is still being looked up or has no address, a DTLS handshake is under way, or
	// the system refused it.
	[[nodiscard]] bool SendTo(const std::uint8_t* data, size_t len, const std::string* host, int port,
	                          int adapterNumber);

	// Drives the retransmission timer of every session still in its handshake (RFC 6347
	// section 4.2.4) and runs the idle sweep. A session that gives up is dropped with its
	// alert kept in LastAlert. The number of sessions dropped.
	int TickSessions();

	size_t SessionCount() const { return sessions_.size(); }

	// Sessions idle for longer than this are dropped; the sweep runs at most this often.
	static constexpr std::int64_t kSessionIdle = 1200;
	static constexpr std::int64_t kSweepSpacing = 120;
	// Server sessions still in their handshake that a socket keeps at most. Anyone who
	// receives at an address can start one (some 19 kB each), so a new one beyond this
	// drops the one that started first; sessions that finished their handshake stay.
	static constexpr size_t kMaxHalfOpen = 256;

private:
	struct SESSION {
		std::unique_ptr<DTLS_PEER> Peer;
		SOCK_ADDR Addr;
		std::string Host;
		int Port = 0;
		std::int64_t LastUse = 0;
	};

	// Plaintext of a record that came packed behind another one in the same datagram; also
	// a datagram read ahead.
	struct PENDING {
		std::string Data;
		SOCK_ADDR From;
	};

	// `ownPort`: the socket is bound to a port of its own choosing (else the kernel picks
	// one on the first send).
	bool MakeSocket(bool stream, bool ipv6, bool ownPort = true);
	void SetOptions(bool ownPort);
	void SweepSessions();
	// The session for a destination, made when there is none; -1 when none could be made.
	int ClientSession(const std::string& host, int port, int adapterNumber);
	// The session of a peer address; -1 when there is none (nothing is made).
	int PeerSession(const SOCK_ADDR& sender);
	// A server session for a sender without one, when this socket accepts sessions and the
	// factory admits the datagram (a ClientHello with a valid cookie); -1 otherwise.
	int AdmitSession(const SOCK_ADDR& sender, const std::uint8_t* data, size_t len);
	// Drops the oldest server session in its handshake when kMaxHalfOpen are under way.
	void MakeRoomForHandshake();
	int DtlsRecv(const SOCK_ADDR& sender, std::uint8_t* buf, size_t len, size_t size);
	// The application data of the fed datagram: the first record's plaintext into `buf`, the
	// others' kept for the next calls; `failed` when the session failed on the way.
	int ReadRecords(DTLS_PEER& peer, const SOCK_ADDR& sender, std::uint8_t* buf, size_t size, bool& failed);
	int TakePending(std::uint8_t* buf, size_t size, std::string* sender);
	// Several plain datagrams in one call: the first into `buf`, the others read ahead.
	int RecvBatch(std::uint8_t* buf, size_t size, std::string* sender, int batch);
	void DropSession(int index);
	bool DtlsWrite(int index, const std::uint8_t* data, size_t len);
	bool SendPlain(const std::uint8_t* data, size_t len);

	CLOCK& clock_;
	std::vector<SESSION> sessions_;
	std::deque<PENDING> pending_;
	std::vector<PENDING> ahead_; // datagrams read ahead, handed out from aheadNext_ on
	size_t aheadNext_ = 0;
	bool aheadDrained_ = false;       // the kernel's queue was empty after the datagrams read ahead
	std::vector<std::uint8_t> plain_; // decrypted records before they are handed out
};
