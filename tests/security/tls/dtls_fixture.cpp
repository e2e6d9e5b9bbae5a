/*
 * Carries test datagrams over real loopback sockets, hands them to a DTLS session one at a time,
 * and decides which are lost. A caller takes a datagram from UDP_END::Recv, asks LOSSY_LINK::Drop
 * whether to discard it, and passes the rest to FeedDatagram or on through SendTo.
 */
#include "tests/security/tls/dtls_fixture.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

UDP_END::UDP_END()
{
	fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if(fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
		len = sizeof addr;
		// Port 0 let the kernel choose, and getsockname tells which port it took. If bind fails,
		// len stays 0 and Port() answers 0.
		getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
	}
}

UDP_END::~UDP_END()
{
	if(fd >= 0)
		close(fd);
}

int UDP_END::Port() const
{
	return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
}

std::string UDP_END::Recv(int timeoutMs, sockaddr_storage* from, socklen_t* fromLen) const
{
	pollfd p{fd, POLLIN, 0};
	if(poll(&p, 1, timeoutMs) <= 0)
		return {};
	std::vector<char> buf(65536);
	sockaddr_storage f{};
	socklen_t fl = sizeof f;
	ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&f), &fl);
	if(n <= 0)
		return {};
	if(from)
		*from = f;
	if(fromLen)
		*fromLen = fl;
	return std::string(buf.data(), std::size_t(n));
}

void UDP_END::SendTo(const std::string& datagram, const sockaddr_storage& to, socklen_t toLen) const
{
	(void)sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), toLen);
}

sockaddr_storage LoopbackAddr(int port, socklen_t* len)
{
	sockaddr_storage s{};
	auto& a = reinterpret_cast<sockaddr_in&>(s);
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(std::uint16_t(port));
	*len = sizeof a;
	return s;
}

std::string FeedDatagram(DTLS_PEER& peer, const std::string& datagram, bool* failed)
{
	// The bytes live only for this call, as in the socket's receive buffer.
	std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
	std::string data;
	*failed = false;
	peer.Feed(bytes.data(), bytes.size());
	while(peer.Unread() > 0) {
		std::size_t before = peer.Unread();
		// The mode is read afresh on each pass, because a handshake may finish partway through a
		// datagram and leave application data behind it.
		if(peer.Mode() == DTLS_PEER::kConnected) {
			std::uint8_t out[20000];
			int n = peer.RecvData(out, sizeof out);
			if(n > 0)
				data.append(reinterpret_cast<char*>(out), std::size_t(n));
		}
		else if(!peer.Handshake() && peer.Mode() != DTLS_PEER::kConnected) {
			*failed = true;
			break;
		}
		// A pass that consumed nothing would otherwise repeat forever.
		if(peer.Unread() == before)
			break;
	}
	peer.Feed(nullptr, 0);
	std::fill(bytes.begin(), bytes.end(), 0xEE); // a later read of these bytes would show
	return data;
}

bool LOSSY_LINK::Drop(int direction, const std::string& d)
{
	if(d.size() < 13 || (d[0] != 20 && d[0] != 22))
		return false;
	int epoch = std::uint8_t(d[3]) << 8 | std::uint8_t(d[4]);
	int type = 0, seq = 0;
	if(epoch == 0 && d[0] == 22 && d.size() >= 25) {
		type = std::uint8_t(d[13]);
		seq = std::uint8_t(d[17]) << 8 | std::uint8_t(d[18]);
	}
	// A resent epoch 0 handshake message keeps its message_seq, so its key is already here and it
	// falls to the random share below. Later epochs leave type and seq at 0, so their datagrams
	// share one key per direction, content type and epoch.
	if(seen_.insert({direction, d[0], epoch, type, seq}).second) {
		dropped++;
		return true;
	}
	if(int(rng_() % 100) < loss_) {
		dropped++;
		return true;
	}
	return false;
}
