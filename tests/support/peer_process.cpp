#include "tests/support/peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/wait_until.h"

extern char** environ;

namespace {

const char kPortMark[] = "{port}";

std::vector<std::string> WithPort(std::vector<std::string> argv, int port)
{
	for(std::string& a : argv)
		for(std::size_t at; (at = a.find(kPortMark)) != std::string::npos;)
			a.replace(at, sizeof kPortMark - 1, std::to_string(port));
	return argv;
}

// Adds the inodes of the sockets that a /proc/net table lists on local port `port`; for
// TCP only those in state LISTEN (0A).
void ListedSockets(const char* table, int port, bool udp, std::set<std::string>& inodes)
{
	std::ifstream in(table);
	std::string line;
	std::getline(in, line); // header
	while(std::getline(in, line)) {
		std::istringstream fields(line);
		std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
		fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
		std::size_t colon = local.rfind(':');
		if(colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
		   (udp || state == "0A"))
			inodes.insert(inode);
	}
}

// Whether process `pid` holds one of these sockets open ("socket:[inode]" in /proc/pid/fd).
bool HoldsSocket(pid_t pid, const std::set<std::string>& inodes)
{
	std::error_code error;
	for(const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
		std::string target = std::filesystem::read_symlink(fd.path(), error).string();
		if(!error && target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9)))
			return true;
	}
	return false;
}

} // namespace

PEER_READY TcpListening(bool pipeStdin)
{
	PEER_READY ready;
	ready.PipeStdin = pipeStdin;
	return ready;
}

PEER_READY UdpBound(bool pipeStdin)
{
	PEER_READY ready = TcpListening(pipeStdin);
	ready.Udp = true;
	return ready;
}

PEER_READY Prints(const std::string& text, bool udp, bool pipeStdin)
{
	PEER_READY ready = TcpListening(pipeStdin);
	ready.Udp = udp;
	ready.Text = text;
	return ready;
}

PEER_PROCESS::PEER_PROCESS(const std::vector<std::string>& argv, bool pipeStdin)
{
	(void)Start(argv, pipeStdin);
}

PEER_PROCESS::PEER_PROCESS(const std::vector<std::string>& argv, const PEER_READY& ready)
{
	int attempts = ready.Port != 0 ? 1 : ready.Attempts;
	for(int attempt = 0; attempt < attempts && !ready_; attempt++) {
		Stop();
		port_ = ready.Port != 0 ? ready.Port : FreePort(ready.Udp, ready.Address);
		if(port_ == 0) {
			failure_ = "no free port";
			continue;
		}
		if(!Start(WithPort(argv, port_), ready.PipeStdin)) {
			failure_ = "cannot start " + argv[0];
			break;
		}
		ready_ = AwaitReady(ready);
	}
	if(!ready_)
		Stop();
}

PEER_PROCESS::~PEER_PROCESS()
{
	Stop();
}

bool PEER_PROCESS::Start(const std::vector<std::string>& argv, bool pipeStdin)
{
	char name[] = "/tmp/peer_process_XXXXXX";
	int fd = mkstemp(name);
	if(fd < 0)
		return false;
	close(fd);
	outFile_ = name;
	outFd_ = open(name, O_RDONLY | O_CLOEXEC);
	output_.clear();
	exitCode_ = -1;
	int in[2] = {-1, -1};
	if(pipeStdin && pipe2(in, O_CLOEXEC) != 0)
		return false;
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	if(pipeStdin)
		posix_spawn_file_actions_adddup2(&fa, in[0], 0);
	else
		posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
	// A file, not a pipe: a chatty peer never blocks on a test that reads late.
	posix_spawn_file_actions_addopen(&fa, 1, outFile_.c_str(), O_WRONLY | O_TRUNC, 0);
	posix_spawn_file_actions_adddup2(&fa, 1, 2);
	std::vector<char*> args;
	for(const std::string& a : argv)
		args.push_back(const_cast<char*>(a.c_str()));
	args.push_back(nullptr);
	if(posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0)
		pid_ = -1;
	posix_spawn_file_actions_destroy(&fa);
	if(pipeStdin) {
		close(in[0]);
		stdinFd_ = in[1];
	}
	return pid_ > 0;
}

bool PEER_PROCESS::AwaitReady(const PEER_READY& ready)
{
	bool died = false;
	auto isReady = [&] {
		if(WaitExit(0)) {
			died = true;
			return true;
		}
		if(!ready.Text.empty())
			return Output().find(ready.Text) != std::string::npos;
		if(ready.Probe)
			return ready.Probe(port_);
		return PortBoundBy(pid_, port_, ready.Udp);
	};
	bool done = WaitUntil(isReady, std::chrono::milliseconds(ready.TimeoutMs));
	if(done && !died)
		return true;
	std::string what =
	    ready.Text.empty() ? ready.Probe ? "answering its probe" : "listening" : "printing \"" + ready.Text + "\"";
	failure_ = "peer on port " + std::to_string(port_) + (died ? " ended before " : " not ") + what +
	           (died ? "" : " after " + std::to_string(ready.TimeoutMs) + " ms") + "; its output:\n" + Output();
	return false;
}

void PEER_PROCESS::Reap()
{
	if(stdinFd_ >= 0)
		close(stdinFd_);
	stdinFd_ = -1;
	if(outFd_ >= 0)
		close(outFd_);
	outFd_ = -1;
	if(!outFile_.empty())
		unlink(outFile_.c_str());
	outFile_.clear();
}

void PEER_PROCESS::Stop()
{
	if(pid_ > 0) {
		kill(pid_, SIGTERM);
		if(!WaitExit(1000)) {
			kill(pid_, SIGKILL);
			waitpid(pid_, nullptr, 0);
			pid_ = -1;
		}
	}
	(void)Output(); // kept for Failure and late readers
	Reap();
}

void PEER_PROCESS::WriteStdin(const std::string& data)
{
	std::size_t at = 0;
	while(stdinFd_ >= 0 && at < data.size()) {
		ssize_t n = write(stdinFd_, data.data() + at, data.size() - at);
		if(n <= 0)
			break;
		at += std::size_t(n);
	}
}

void PEER_PROCESS::CloseStdin()
{
	if(stdinFd_ >= 0)
		close(stdinFd_);
	stdinFd_ = -1;
}

std::string PEER_PROCESS::Output()
{
	char buf[4096];
	ssize_t n;
	while(outFd_ >= 0 && (n = read(outFd_, buf, sizeof buf)) > 0)
		output_.append(buf, std::size_t(n));
	return output_;
}

bool PEER_PROCESS::WaitExit(int timeoutMs)
{
	auto ended = [&] {
		int status = 0;
		if(pid_ <= 0)
			return true;
		if(waitpid(pid_, &status, WNOHANG) != pid_)
			return false;
		exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		pid_ = -1;
		return true;
	};
	return WaitUntil(ended, std::chrono::milliseconds(timeoutMs));
}

int FreePort(bool udp, const std::string& address)
{
	int fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
	if(fd < 0)
		return 0;
	sockaddr_in a{};
	a.sin_family = AF_INET;
	socklen_t len = sizeof a;
	int port = 0;
	if(inet_pton(AF_INET, address.c_str(), &a.sin_addr) == 1 &&
	   bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
	   getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
		port = ntohs(a.sin_port);
	close(fd);
	return port;
}

bool PortBoundBy(pid_t pid, int port, bool udp)
{
	std::set<std::string> inodes;
	ListedSockets(udp ? "/proc/net/udp" : "/proc/net/tcp", port, udp, inodes);
	ListedSockets(udp ? "/proc/net/udp6" : "/proc/net/tcp6", port, udp, inodes);
	return !inodes.empty() && HoldsSocket(pid, inodes);
}
