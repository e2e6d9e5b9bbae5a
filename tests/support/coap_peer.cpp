#include "tests/support/coap_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

int FreeUdpPort(const std::string& address)
{
	return FreePort(true, address);
}

bool CoapPingAnswered(const std::string& address, int port, int waitMs)
{
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	if(fd < 0)
		return false;
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(std::uint16_t(port));
	bool answered = false;
	// Version 1, confirmable, no token; code 0.00; message id 0x7777.
	const std::uint8_t ping[] = {0x40, 0x00, 0x77, 0x77};
	if(inet_pton(AF_INET, address.c_str(), &to.sin_addr) == 1 &&
	   sendto(fd, ping, sizeof ping, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == sizeof ping) {
		pollfd p{fd, POLLIN, 0};
		std::uint8_t reply[64];
		while(!answered && poll(&p, 1, waitMs) > 0) {
			ssize_t n = recv(fd, reply, sizeof reply, 0);
			if(n <= 0)
				break;
			answered = n >= 4 && reply[2] == 0x77 && reply[3] == 0x77;
		}
	}
	close(fd);
	return answered;
}

COAP_PEER::COAP_PEER(std::string address) : address_(std::move(address))
{
	(void)Launch(0);
}

COAP_PEER::COAP_PEER(std::string address, int port) : address_(std::move(address))
{
	(void)Launch(port);
}

COAP_PEER::~COAP_PEER() = default;

bool COAP_PEER::Launch(int port)
{
	PEER_READY ready;
	ready.Udp = true;
	ready.Address = address_;
	ready.Port = port;
	ready.Probe = [this](int p) { return CoapPingAnswered(address_, p); };
	server_ = std::make_unique<PEER_PROCESS>(
	    std::vector<std::string>{"coap-server-notls", "-A", address_, "-p", "{port}", "-d", "10", "-v", "0"}, ready);
	port_ = server_->Port();
	return server_->Ready();
}

bool COAP_PEER::Start()
{
	Stop();
	return Launch(port_);
}

void COAP_PEER::Stop()
{
	if(server_)
		server_->Stop();
}

bool COAP_PEER::Put(const std::string& path, const std::string& data, int blockSize, int format)
{
	std::string uri = "coap://" + address_ + ":" + std::to_string(port_) + "/" + path;
	std::vector<std::string> argv = {"coap-client-notls", "-m", "put"};
	if(blockSize > 0)
		argv.insert(argv.end(), {"-b", std::to_string(blockSize)});
	if(format >= 0)
		argv.insert(argv.end(), {"-t", std::to_string(format)});
	argv.insert(argv.end(), {"-e", data, uri});
	PEER_PROCESS client(argv);
	return client.Running() && client.WaitExit(30000) && client.ExitCode() == 0;
}
