#include "tests/support/coap_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

pid_t Spawn(const char* const* argv, bool quiet)
{
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	if(quiet) {
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
	}
	pid_t pid = -1;
	if(posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&fa);
	return pid;
}

} // namespace

int FreeUdpPort(const std::string& address)
{
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	if(fd < 0)
		return 0;
	sockaddr_in sa{};
	sa.sin_family = AF_INET;
	inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
	socklen_t len = sizeof(sa);
	int port = 0;
	if(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
	   getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
		port = ntohs(sa.sin_port);
	close(fd);
	return port;
}

COAP_PEER::COAP_PEER(std::string address) : address_(std::move(address)), port_(FreeUdpPort(address_))
{
	std::string port = std::to_string(port_);
	const char* argv[] = {"coap-server-notls", "-A", address_.c_str(), "-p", port.c_str(), "-d", "10", "-v", "0", nullptr};
	if(port_ != 0)
		pid_ = Spawn(argv, true);
	std::this_thread::sleep_for(std::chrono::milliseconds(300)); // until it listens
}

void COAP_PEER::Stop()
{
	if(pid_ <= 0)
		return;
	kill(pid_, SIGTERM);
	waitpid(pid_, nullptr, 0);
	pid_ = -1;
}

bool COAP_PEER::Put(const std::string& path, const std::string& data)
{
	std::string uri = "coap://" + address_ + ":" + std::to_string(port_) + "/" + path;
	const char* argv[] = {"coap-client-notls", "-m", "put", "-e", data.c_str(), uri.c_str(), nullptr};
	pid_t pid = Spawn(argv, true);
	int status = 0;
	return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
