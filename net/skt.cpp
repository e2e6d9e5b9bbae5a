#include "net/skt.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/fd_limit.h"
#include "net/poll_set.h"
#include "net/resolver.h"

SKT::SKT(CLOCK& clock) : clock_(clock) {}

SKT::~SKT()
{
	CloseSocket();
}

bool SKT::MakeSocket(bool stream, bool ipv6, bool ownPort)
{
	CloseSocket();
	Datagram = !stream;
	Ipv6 = ipv6;
	Handle = socket(ipv6 ? AF_INET6 : AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
	if(Handle >= 0 && InDescriptorReserve(Handle)) {
		// Left to the rest of the process: this socket waits as if the limit were reached.
		close(Handle);
		Handle = -1;
		errno = EMFILE;
	}
	if(Handle < 0) {
		LastError = OpenError = errno;
		return false;
	}
	OpenError = 0;
	SetOptions(ownPort);
	ThePollSet().Watch(Handle, [this] {
		if(OnReadable)
			OnReadable();
	});
	return true;
}

void SKT::SetOptions(bool ownPort)
{
	// A failing option is recorded and otherwise ignored: the socket still works without it.
	int one = 1, zero = 0;
	if(NonBlocking) {
		int flags = fcntl(Handle, F_GETFL, 0);
		if(flags < 0 || fcntl(Handle, F_SETFL, flags | O_NONBLOCK) < 0)
			LastError = errno;
	}
	// Reusing an address is for a port we bind ourselves. Linux would hand a port the kernel
	// picks to two sockets that both allow reuse, and the newer one then receives every
	// datagram sent to it: a device would never hear its answers.
	if(ReuseAddr && ownPort && setsockopt(Handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0)
		LastError = errno;
	if(Ipv6) {
		// One family per socket: an IPv6 socket never hears IPv4-mapped senders.
		if(setsockopt(Handle, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) < 0)
			LastError = errno;
		if(Datagram && setsockopt(Handle, IPPROTO_IPV6, IPV6_RECVPKTINFO, &one, sizeof one) < 0)
			LastError = errno;
	}
	else if(Datagram) {
		if(setsockopt(Handle, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) < 0)
			LastError = errno;
		// Linux delivers every joined group's datagrams to every socket bound to the port
		// unless told otherwise; a discovery socket wants only its own group.
		if(setsockopt(Handle, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero) < 0)
			LastError = errno;
	}
}

bool SKT::Open(int port, bool stream, bool ipv6, const std::string* addr, int adapterNumber)
{
	LastError = 0;
	if(!MakeSocket(stream, ipv6))
		return false;
	if(FillSockAddr(Addr, addr, port, adapterNumber) != 1 || (Addr.Family() == AF_INET6) != ipv6) {
		LastError = EINVAL;
		CloseSocket();
		return false;
	}
	if(bind(Handle, reinterpret_cast<sockaddr*>(&Addr.Storage), Addr.Len) < 0 ||
	   (stream && listen(Handle, Backlog) < 0)) {
		LastError = errno;
		CloseSocket();
		return false;
	}
	SktState = stream ? 1 : 2;
	return true;
}

bool SKT::JoinGroup(int port, const std::string& group, const std::string& ifaceAddr, int adapterNumber, bool join,
                    bool loopback)
{
	LastError = 0;
	bool ipv6 = group.find('.') == std::string::npos;
	if(!join) {
		if(Handle < 0) {
			SktState = 2;
			return true;
		}
	}
	else {
		if(!MakeSocket(false, ipv6))
			return false;
		std::string any = ipv6 ? "::" : "0.0.0.0";
		SOCK_ADDR local;
		FillSockAddr(local, &any, port, adapterNumber);
		if(bind(Handle, reinterpret_cast<sockaddr*>(&local.Storage), local.Len) < 0)
			LastError = errno;
	}
	unsigned ifindex = adapterNumber > 0 ? static_cast<unsigned>(adapterNumber - 1) : 0;
	if(ipv6) {
		ipv6_mreq mreq{};
		SOCK_ADDR g;
		if(FillSockAddr(g, &group, port, adapterNumber) != 1) {
			LastError = EINVAL;
			return false;
		}
		mreq.ipv6mr_multiaddr = reinterpret_cast<sockaddr_in6&>(g.Storage).sin6_addr;
		mreq.ipv6mr_interface = ifindex;
		if(setsockopt(Handle, IPPROTO_IPV6, join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &mreq, sizeof mreq) <
		   0) {
			LastError = errno;
			return false;
		}
		// Our own requests to the group leave through the chosen adapter.
		if(join && setsockopt(Handle, IPPROTO_IPV6, IPV6_MULTICAST_IF, &ifindex, sizeof ifindex) < 0)
			LastError = errno;
		Addr = g;
	}
	else {
		ip_mreq mreq{};
		SOCK_ADDR g, iface;
		if(FillSockAddr(g, &group, port, 0) != 1 || FillSockAddr(iface, &ifaceAddr, 0, 0) != 1) {
			LastError = EINVAL;
			return false;
		}
		mreq.imr_multiaddr = reinterpret_cast<sockaddr_in&>(g.Storage).sin_addr;
		mreq.imr_interface = reinterpret_cast<sockaddr_in&>(iface.Storage).sin_addr;
		if(setsockopt(Handle, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &mreq, sizeof mreq) < 0) {
			LastError = errno;
			return false;
		}
		if(join && setsockopt(Handle, IPPROTO_IP, IP_MULTICAST_IF, &mreq.imr_interface, sizeof mreq.imr_interface) < 0)
			LastError = errno;
		Addr = g;
	}
	if(loopback) {
		int one = 1;
		int rc = ipv6 ? setsockopt(Handle, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &one, sizeof one)
		              : setsockopt(Handle, IPPROTO_IP, IP_MULTICAST_LOOP, &one, sizeof one);
		if(rc < 0) {
			LastError = errno;
			return false;
		}
	}
	SktState = 2;
	return true;
}

void SKT::Close()
{
	CloseSocket();
}

bool SKT::CloseSocket()
{
	// Each session is bound to this handle, so they end with it.
	sessions_.clear();
	pending_.clear();
	ahead_.clear();
	aheadNext_ = 0;
	SktState = 0;
	if(Handle < 0)
		return false;
	ThePollSet().Remove(Handle);
	close(Handle);
	Handle = -1;
	return true;
}

int SKT::Recv(std::uint8_t* buf, size_t size, std::string* sender, int batch)
{
	LastError = 0;
	LastAlert = 0;
	SessionReady = false;
	Drained = false;
	if(Handle < 0)
		return 0;
	if(!pending_.empty())
		return TakePending(buf, size, sender);
	if(aheadNext_ < ahead_.size() || (batch > 1 && Datagram && !Dtls))
		return RecvBatch(buf, size, sender, std::min(batch, kMaxBatch));
	SOCK_ADDR from;
	iovec iov{buf, size};
	alignas(cmsghdr) char control[256];
	msghdr msg{};
	msg.msg_name = &from.Storage;
	msg.msg_namelen = sizeof from.Storage;
	msg.msg_iov = &iov;
	msg.msg_iovlen = 1;
	msg.msg_control = control;
	msg.msg_controllen = sizeof control;
	ssize_t n = recvmsg(Handle, &msg, MSG_DONTWAIT);
	if(n < 0) {
		Drained = errno == EAGAIN || errno == EWOULDBLOCK;
		if(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
			return 0;
		LastError = errno;
		return -1;
	}
	from.Len = msg.msg_namelen;
	// A datagram larger than the buffer arrives cut short; its tail is gone, so the rest
	// means nothing and is dropped rather than parsed.
	if(msg.msg_flags & MSG_TRUNC)
		return 0;
	if(Datagram)
		Addr = from;
	if(sender)
		*sender = from.Text();
	if(!Dtls || !Datagram)
		return static_cast<int>(n);
	return DtlsRecv(from, buf, static_cast<size_t>(n), size);
}

int SKT::RecvBatch(std::uint8_t* buf, size_t size, std::string* sender, int batch)
{
	if(aheadNext_ >= ahead_.size()) {
		ahead_.clear();
		aheadNext_ = 0;
		// One system call for what the caller will read anyway. The ones after the first
		// land in a shared scratch buffer and are kept, in order, for the next calls.
		thread_local std::vector<std::uint8_t> scratch;
		scratch.resize(static_cast<size_t>(batch - 1) * size);
		mmsghdr msgs[kMaxBatch]{};
		iovec iov[kMaxBatch];
		SOCK_ADDR from[kMaxBatch];
		for(int i = 0; i < batch; i++) {
			iov[i] = {i == 0 ? buf : scratch.data() + static_cast<size_t>(i - 1) * size, size};
			msgs[i].msg_hdr.msg_name = &from[i].Storage;
			msgs[i].msg_hdr.msg_namelen = sizeof from[i].Storage;
			msgs[i].msg_hdr.msg_iov = &iov[i];
			msgs[i].msg_hdr.msg_iovlen = 1;
		}
		int got = recvmmsg(Handle, msgs, static_cast<unsigned>(batch), MSG_DONTWAIT, nullptr);
		aheadDrained_ = false;
		if(got <= 0) {
			Drained = got == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
			if(got == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
				return 0;
			LastError = errno;
			return -1;
		}
		for(int i = 0; i < got; i++) {
			from[i].Len = msgs[i].msg_hdr.msg_namelen;
			// A datagram cut short by the buffer is dropped, as Recv drops it.
			if(msgs[i].msg_hdr.msg_flags & MSG_TRUNC)
				continue;
			const std::uint8_t* data = static_cast<const std::uint8_t*>(iov[i].iov_base);
			ahead_.push_back({std::string(reinterpret_cast<const char*>(data), msgs[i].msg_len), from[i]});
		}
		// Fewer than asked for: the kernel's queue is empty now.
		aheadDrained_ = got < batch;
	}
	// An empty datagram says nothing; the next one read ahead is handed out instead, so
	// that nothing stays behind once the caller sees 0.
	int n = 0;
	while(n == 0 && aheadNext_ < ahead_.size()) {
		const PENDING& next = ahead_[aheadNext_++];
		if(next.Data.size() > size)
			continue; // cannot happen for a caller that keeps its buffer size: dropped
		Addr = next.From;
		if(sender)
			*sender = next.From.Text();
		std::memcpy(buf, next.Data.data(), next.Data.size());
		n = static_cast<int>(next.Data.size());
	}
	if(aheadNext_ >= ahead_.size()) {
		ahead_.clear();
		aheadNext_ = 0;
		Drained = aheadDrained_;
	}
	return n;
}

int SKT::TakePending(std::uint8_t* buf, size_t size, std::string* sender)
{
	PENDING p = std::move(pending_.front());
	pending_.pop_front();
	Addr = p.From;
	if(sender)
		*sender = p.From.Text();
	// Like a datagram too large for the buffer: dropped rather than cut short.
	if(p.Data.size() > size)
		return 0;
	std::memcpy(buf, p.Data.data(), p.Data.size());
	return static_cast<int>(p.Data.size());
}

int SKT::DtlsRecv(const SOCK_ADDR& sender, std::uint8_t* buf, size_t len, size_t size)
{
	int index = PeerSession(sender);
	if(index < 0)
		index = AdmitSession(sender, buf, len);
	if(index < 0)
		return 0;
	DTLS_PEER& peer = *sessions_[static_cast<size_t>(index)].Peer;
	peer.Feed(buf, len);
	int result = 0;
	if(peer.Mode() != DTLS_PEER::kConnected) {
		// One step takes one record (or what it can of the flight); a datagram may carry a
		// whole flight, so keep stepping while bytes are left and the last step took some.
		for(;;) {
			size_t before = peer.Unread();
			if(!peer.Handshake() && peer.Mode() != DTLS_PEER::kConnected) {
				result = -1;
				break;
			}
			size_t left = peer.Unread();
			if(peer.Mode() == DTLS_PEER::kConnected || left == 0 || left == before)
				break;
		}
		SessionReady = peer.Mode() == DTLS_PEER::kConnected;
	}
	// Records behind the Finished (or every record, once connected) are application data.
	bool failed = result < 0;
	if(!failed && peer.Mode() == DTLS_PEER::kConnected && peer.Unread() > 0)
		result = ReadRecords(peer, sender, buf, size, failed);
	if(failed) {
		// A failed session is dead (the engine drops invalid records silently, so this is a
		// fatal alert or a broken handshake): drop it, so the next send starts a new one.
		// Plaintext read before the failure is still handed out.
		LastAlert = peer.Alert();
		DropSession(index);
		return result > 0 ? result : -1;
	}
	// The datagram is the caller's buffer and is not read again after this call.
	peer.Feed(nullptr, 0);
	return result;
}

int SKT::ReadRecords(DTLS_PEER& peer, const SOCK_ADDR& sender, std::uint8_t* buf, size_t size, bool& failed)
{
	// Decrypted into a buffer of our own: writing plaintext into `buf` could overwrite
	// records of the same datagram that are still to be read.
	plain_.resize(size);
	int first = 0;
	while(peer.Unread() > 0) {
		size_t before = peer.Unread();
		int n = peer.RecvData(plain_.data(), plain_.size());
		if(n < 0) {
			failed = true;
			return first;
		}
		if(n > 0) {
			if(first == 0) {
				std::memcpy(buf, plain_.data(), static_cast<size_t>(n));
				first = n;
			}
			else
				pending_.push_back(
				    {std::string(reinterpret_cast<const char*>(plain_.data()), static_cast<size_t>(n)), sender});
		}
		if(peer.Unread() == before)
			break;
	}
	return first;
}

void SKT::DropSession(int index)
{
	sessions_.erase(sessions_.begin() + index);
}

int SKT::TickSessions()
{
	int dropped = 0;
	SweepSessions();
	for(size_t i = sessions_.size(); i-- > 0;) {
		DTLS_PEER& peer = *sessions_[i].Peer;
		if(peer.Mode() == DTLS_PEER::kConnected || peer.Tick())
			continue;
		LastAlert = peer.Alert();
		DropSession(static_cast<int>(i));
		dropped++;
	}
	return dropped;
}

bool SKT::DtlsWrite(int index, const std::uint8_t* data, size_t len)
{
	DTLS_PEER& peer = *sessions_[static_cast<size_t>(index)].Peer;
	if(peer.Mode() == DTLS_PEER::kConnected)
		return peer.WriteData(data, len) >= static_cast<int>(len);
	if(peer.Mode() == DTLS_PEER::kConnecting || peer.Mode() == DTLS_PEER::kAccepting) {
		if(!peer.Handshake() && peer.Mode() != DTLS_PEER::kConnected) {
			// The handshake failed: the bytes are dropped and the alert kept for the owner.
			LastAlert = peer.Alert();
			DropSession(index);
			return true;
		}
	}
	return false;
}

bool SKT::SendPlain(const std::uint8_t* data, size_t len)
{
	ssize_t n = sendto(Handle, data, len, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&Addr.Storage), Addr.Len);
	if(n < 0) {
		LastError = errno;
		return false;
	}
	return static_cast<size_t>(n) == len;
}

bool SKT::Send(const std::uint8_t* data, size_t len)
{
	LastError = 0;
	LastAlert = 0;
	if(Handle < 0 || Addr.Len == 0)
		return false;
	if(!Dtls)
		return SendPlain(data, len);
	int index = PeerSession(Addr);
	return index >= 0 && DtlsWrite(index, data, len);
}

bool SKT::SendTo(const std::uint8_t* data, size_t len, const std::string* host, int port, int adapterNumber)
{
	LastError = 0;
	LastAlert = 0;
	if(host) {
		DNS_RESOLVER literal;
		if(!literal.AddLiteral(*host)) {
			// A host name: never look it up here (a query may take seconds); the request
			// waits until the answer is cached, as it does during a DTLS handshake.
			auto addresses = (Lookups ? *Lookups : HostLookups()).TryResolve(*host);
			if(!addresses)
				return false;
			if(addresses->empty()) {
				LastError = EHOSTUNREACH;
				return false;
			}
			for(const std::string& a : *addresses)
				if(SendTo(data, len, &a, port, 0))
					return true;
			return false;
		}
		// "localhost" comes back as its address; a literal comes back unchanged.
		if(literal.Results.front() != *host) {
			std::string target = literal.Results.front();
			return SendTo(data, len, &target, port, adapterNumber);
		}
		bool ipv6 = IsIpv6Literal(*host);
		// A device whose address changed family needs a socket of the new family.
		if(Handle >= 0 && ipv6 != Ipv6 && Datagram)
			CloseSocket();
		Ipv6 = ipv6;
	}
	if(Handle < 0) {
		if(!MakeSocket(!Datagram, Ipv6, false))
			return false;
		SktState = 4;
	}
	if(Dtls && Datagram) {
		int index = host ? ClientSession(*host, port, adapterNumber) : PeerSession(Addr);
		return index >= 0 && DtlsWrite(index, data, len);
	}
	if(host && FillSockAddr(Addr, host, port, adapterNumber) != 1) {
		// Never fall back to a zero address: a text that is no address sends nothing.
		LastError = EINVAL;
		Addr = SOCK_ADDR{};
		return false;
	}
	if(Addr.Len == 0)
		return false;
	return SendPlain(data, len);
}

void SKT::SweepSessions()
{
	std::int64_t now = clock_.UnixNow();
	if(sessions_.empty()) {
		LastSweep = now;
		return;
	}
	if(now - LastSweep < kSweepSpacing)
		return;
	LastSweep = now;
	std::erase_if(sessions_, [&](const SESSION& s) { return now - s.LastUse > kSessionIdle; });
}

int SKT::ClientSession(const std::string& host, int port, int adapterNumber)
{
	SweepSessions();
	for(size_t i = sessions_.size(); i-- > 0;)
		if(sessions_[i].Host == host && sessions_[i].Port == port) {
			sessions_[i].LastUse = clock_.UnixNow();
			return static_cast<int>(i);
		}
	DTLS_PEER_FACTORY* factory = GetDtlsFactory();
	SOCK_ADDR peer;
	if(!factory || FillSockAddr(peer, &host, port, adapterNumber) != 1) {
		LastError = EINVAL;
		return -1;
	}
	Addr = peer;
	SESSION s;
	s.Peer = factory->NewClient(Handle, peer.Storage, peer.Len, {PskKey, PskId, {}});
	if(!s.Peer)
		return -1;
	s.Addr = peer;
	s.Host = host;
	s.Port = port;
	s.LastUse = clock_.UnixNow();
	sessions_.push_back(std::move(s));
	return static_cast<int>(sessions_.size() - 1);
}

int SKT::PeerSession(const SOCK_ADDR& sender)
{
	SweepSessions();
	for(size_t i = sessions_.size(); i-- > 0;)
		if(sessions_[i].Addr.SameAs(sender)) {
			sessions_[i].LastUse = clock_.UnixNow();
			return static_cast<int>(i);
		}
	return -1;
}

void SKT::MakeRoomForHandshake()
{
	// Sessions stay in the order they were made, so the first one accepting is the oldest.
	size_t halfOpen = 0, oldest = 0;
	for(size_t i = 0; i < sessions_.size(); i++)
		if(sessions_[i].Peer->Mode() == DTLS_PEER::kAccepting && halfOpen++ == 0)
			oldest = i;
	if(halfOpen >= kMaxHalfOpen)
		DropSession(static_cast<int>(oldest));
}

int SKT::AdmitSession(const SOCK_ADDR& sender, const std::uint8_t* data, size_t len)
{
	// A device's socket talks only to the peers it sent to: anyone else is dropped unread.
	DTLS_PEER_FACTORY* factory = GetDtlsFactory();
	if(!AcceptSessions || !factory)
		return -1;
	// The cookie exchange (RFC 6347 section 4.2.1) keeps nothing for a sender until it
	// proves it receives at its address: a spoofed ClientHello makes no session.
	if(!factory->Admit(Handle, sender.Storage, sender.Len, data, len))
		return -1;
	MakeRoomForHandshake();
	DTLS_KEYS keys{PskKey, PskId, {}};
	if(PskLookup)
		keys.PskLookup = [lookup = PskLookup, text = sender.Text()](std::string_view identity) {
			return lookup(identity, text);
		};
	SESSION s;
	s.Peer = factory->NewServer(Handle, sender.Storage, sender.Len, keys);
	if(!s.Peer)
		return -1;
	s.Addr = sender;
	s.LastUse = clock_.UnixNow();
	sessions_.push_back(std::move(s));
	return static_cast<int>(sessions_.size() - 1);
}
