#include "tests/devices/dtls_peers.h"

#include "tests/support/coap_peer.h"

namespace {

const std::string kLoopback = "127.0.0.1";

bool Bindable(int port)
{
	SKT probe;
	return port > 0 && port < 65536 && probe.Open(port, false, false, &kLoopback, 0);
}

} // namespace

int FreeUdpPortPair()
{
	for(int attempt = 0; attempt < 20; attempt++) {
		int port = FreeUdpPort(kLoopback);
		if(Bindable(port + 1))
			return port;
	}
	return 0;
}

COAPS_SERVER::COAPS_SERVER(const std::string& program, const std::string& key, const std::vector<std::string>& extra)
{
	// The launcher reserves one port; the pair is reserved here and each start tried on a
	// fresh one, since a port taken by someone else between the probe and the start makes
	// the server fail.
	std::vector<std::string> argv = {program, "-A", kLoopback, "-p", "{port}", "-d", "10", "-v", "0", "-k", key};
	argv.insert(argv.end(), extra.begin(), extra.end());
	for(int attempt = 0; attempt < 5 && !Ok(); attempt++) {
		port_ = FreeUdpPortPair();
		if(port_ == 0)
			continue;
		PEER_READY ready;
		ready.Udp = true;
		ready.Port = port_;
		ready.Probe = [](int port) { return CoapPingAnswered(kLoopback, port); };
		ready.TimeoutMs = 10000;
		ready.PipeStdin = true;
		child_ = std::make_unique<PEER_PROCESS>(argv, ready);
	}
}

// -listen: the cookie exchange first. CCM_8 (RFC 6655), the suite CoAP asks for (RFC 7252
// section 9.1.3.1), is not among its defaults. Ready once it prints ACCEPT.
DTLS_S_SERVER::DTLS_S_SERVER(const std::string& hexKey, const std::string& identity)
    : child_({"openssl", "s_server", "-dtls1_2", "-listen", "-psk", hexKey, "-psk_identity", identity, "-nocert",
              "-cipher", "PSK-AES128-CCM8", "-accept", kLoopback + ":{port}"},
             Prints("ACCEPT", true, true))
{}

LOSSY_RELAY::LOSSY_RELAY(int serverPort, double loss, unsigned seed)
    : serverPort_(serverPort), loss_(loss), random_(seed)
{
	port_ = FreeUdpPort(kLoopback);
	(void)front_.Open(port_, false, false, &kLoopback, 0);
	back_.Datagram = true;
}

bool LOSSY_RELAY::Drop(const std::string& direction, const std::uint8_t* data, size_t len)
{
	// A DTLS record header (RFC 6347 section 4.1): type, version, epoch, sequence, length;
	// a handshake message in the clear starts with its type, length and message_seq
	// (section 4.2.2). The first record names the flight a datagram belongs to.
	if(len >= 13 && (data[0] == 20 || data[0] == 22)) {
		std::string key = direction + ":" + std::to_string(data[0]) + ":" + std::to_string(data[3] << 8 | data[4]);
		bool clear = data[3] == 0 && data[4] == 0;
		if(data[0] == 22 && clear && len >= 19)
			key += ":" + std::to_string(data[13]) + ":" + std::to_string(data[17] << 8 | data[18]);
		if(seen_.insert(key).second)
			return true;
	}
	return std::uniform_real_distribution<double>(0, 1)(random_) < loss_;
}

void LOSSY_RELAY::Pump()
{
	std::uint8_t buf[4096];
	for(int n; (n = front_.Recv(buf, sizeof buf)) > 0;) {
		if(Drop("up", buf, static_cast<size_t>(n))) {
			dropped_++;
			continue;
		}
		passed_++;
		(void)back_.SendTo(buf, static_cast<size_t>(n), &kLoopback, serverPort_, 0);
	}
	for(int n; back_.Handle >= 0 && (n = back_.Recv(buf, sizeof buf)) > 0;) {
		if(Drop("down", buf, static_cast<size_t>(n))) {
			dropped_++;
			continue;
		}
		passed_++;
		(void)front_.Send(buf, static_cast<size_t>(n));
	}
}
