#pragma once

// SKT: the system's non-blocking socket (UDP or TCP, IPv4 or IPv6). One per device, per
// discovery group and per listening address. It opens itself on the first send, binds,
// listens, joins multicast groups and, with DTLS on, runs one DTLS session per peer over
// its one datagram socket. Every open socket is in ThePollSet(), so the main loop wakes
// when it becomes readable. Used from the GUI thread only.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "net/dtls_link.h"
#include "net/sock_addr.h"

class HOST_LOOKUPS;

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
	SOCK_ADDR Addr;        // the last peer: the last sender, or the last host sent to
	int LastError = 0;     // errno of the last failed operation, 0 none
	int LastAlert = 0;     // alert of the last DTLS session that failed
	int RecvBackoff = 0;   // polls during which the owning device does not read
	std::int64_t LastSweep = 0;
	std::string PskKey, PskId; // given to every new session; secrets
	HOST_LOOKUPS* Lookups = nullptr; // host-name look-ups; nullptr: the process-wide ones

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
	// (or a handshake consumed it, or it was truncated), negative on failure. `sender`, when
	// given, receives the sender's address text.
	int Recv(std::uint8_t* buf, size_t size, std::string* sender = nullptr);

	// Send sends to the last peer (Addr).
	[[nodiscard]] bool Send(const std::uint8_t* data, size_t len);

	// SendTo sends to `host` (an address literal or a host name) and `port`, opening the
	// socket when needed. False when it did not go out: the address does not parse, the
	// name is still being looked up or has no address, a DTLS handshake is under way, or
	// the system refused it.
	[[nodiscard]] bool SendTo(const std::uint8_t* data, size_t len, const std::string* host, int port, int adapterNumber);

	size_t SessionCount() const { return sessions_.size(); }

	// Sessions idle for longer than this are dropped; the sweep runs at most this often.
	static constexpr std::int64_t kSessionIdle = 1200;
	static constexpr std::int64_t kSweepSpacing = 120;

private:
	struct SESSION {
		std::unique_ptr<DTLS_PEER> Peer;
		SOCK_ADDR Addr;
		std::string Host;
		int Port = 0;
		std::int64_t LastUse = 0;
	};

	bool MakeSocket(bool stream, bool ipv6);
	void SetOptions();
	void SweepSessions();
	// The session for a destination or sender; -1 when none could be made.
	int ClientSession(const std::string& host, int port, int adapterNumber);
	int PeerSession(const SOCK_ADDR& sender);
	bool DtlsWrite(int index, const std::uint8_t* data, size_t len);
	bool SendPlain(const std::uint8_t* data, size_t len);

	CLOCK& clock_;
	std::vector<SESSION> sessions_;
};
