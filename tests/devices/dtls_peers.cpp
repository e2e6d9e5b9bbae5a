#include "tests/devices/dtls_peers.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "devices/coap_msg.h"
#include "tests/support/coap_peer.h"

extern char** environ;

namespace {

const std::string kLoopback = "127.0.0.1";

bool Bindable(int port)
{
	SKT probe;
	return port > 0 && port < 65536 && probe.Open(port, false, false, &kLoopback, 0);
}

} // namespace

bool CHILD::Start(const std::vector<std::string>& argv)
{
	Stop();
	char name[] = "/tmp/dtls_peer_XXXXXX";
	int fd = mkstemp(name);
	if(fd < 0)
		return false;
	close(fd);
	outFile_ = name;
	std::vector<char*> args;
	for(const std::string& a : argv)
		args.push_back(const_cast<char*>(a.c_str()));
	args.push_back(nullptr);
	// Its input is a pipe that stays open until Stop: some peers end at the end of input.
	int in[2];
	if(pipe2(in, O_CLOEXEC) != 0)
		return false;
	input_ = in[1];
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, in[0], 0);
	posix_spawn_file_actions_addopen(&fa, 1, outFile_.c_str(), O_WRONLY | O_TRUNC, 0);
	posix_spawn_file_actions_adddup2(&fa, 1, 2);
	if(posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0)
		pid_ = -1;
	posix_spawn_file_actions_destroy(&fa);
	close(in[0]);
	return pid_ > 0;
}

void CHILD::Stop()
{
	if(pid_ > 0) {
		kill(pid_, SIGTERM);
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
	}
	if(!outFile_.empty()) {
		unlink(outFile_.c_str());
		outFile_.clear();
	}
	if(input_ >= 0) {
		close(input_);
		input_ = -1;
	}
}

int CHILD::Wait(double seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while(pid_ > 0 && std::chrono::steady_clock::now() < end) {
		int status = 0;
		if(waitpid(pid_, &status, WNOHANG) == pid_) {
			pid_ = -1;
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	if(pid_ > 0) {
		kill(pid_, SIGTERM);
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
	}
	return -1;
}

std::string CHILD::Output() const
{
	std::ifstream in(outFile_, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

int FreeUdpPortPair()
{
	for(int attempt = 0; attempt < 20; attempt++) {
		int port = FreeUdpPort(kLoopback);
		if(Bindable(port + 1))
			return port;
	}
	return 0;
}

bool AnswersPing(int port, double seconds)
{
	SKT probe;
	probe.Datagram = true;
	COAP_MSG ping;
	ping.Init(kCoapCon, 0, 0x7777);
	std::string bytes = CoapEncode(ping);
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while(std::chrono::steady_clock::now() < end) {
		(void)probe.SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &kLoopback, port, 0);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		std::uint8_t buf[64];
		int n = probe.Recv(buf, sizeof buf);
		COAP_MSG reply;
		if(n > 0 && CoapDecode(reply, buf, static_cast<size_t>(n)) && reply.Id == 0x7777)
			return true;
	}
	return false;
}

COAPS_SERVER::COAPS_SERVER(const std::string& program, const std::string& key, const std::vector<std::string>& extra)
{
	// A port taken by someone else between the probe and the start makes the server fail;
	// another pair is tried.
	for(int attempt = 0; attempt < 5 && !ok_; attempt++) {
		port_ = FreeUdpPortPair();
		std::vector<std::string> argv = {program, "-A", kLoopback, "-p", std::to_string(port_), "-d", "10",
		                                 "-v", "0", "-k", key};
		argv.insert(argv.end(), extra.begin(), extra.end());
		ok_ = port_ != 0 && child_.Start(argv) && AnswersPing(port_, 3);
		if(!ok_)
			child_.Stop();
	}
}

DTLS_S_SERVER::DTLS_S_SERVER(const std::string& hexKey, const std::string& identity)
{
	for(int attempt = 0; attempt < 5 && !ok_; attempt++) {
		port_ = FreeUdpPort(kLoopback);
		// -listen: the cookie exchange first. CCM_8 (RFC 6655), the suite CoAP asks for
		// (RFC 7252 section 9.1.3.1), is not among its defaults.
		ok_ = port_ != 0 && child_.Start({"openssl", "s_server", "-dtls1_2", "-listen", "-psk", hexKey,
		                                  "-psk_identity", identity, "-nocert", "-cipher", "PSK-AES128-CCM8", "-accept",
		                                  kLoopback + ":" + std::to_string(port_)});
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
		while(ok_ && child_.Output().find("ACCEPT") == std::string::npos) {
			if(std::chrono::steady_clock::now() > end)
				ok_ = false;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		if(!ok_)
			child_.Stop();
	}
}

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
