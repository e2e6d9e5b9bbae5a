#include "tests/devices/net_namespaces.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

NET_NAMESPACES::NET_NAMESPACES()
{
	RemoveStale();
	std::string tag = std::to_string(getpid());
	peer_ = "fwpeer" + tag;
	ours_ = "fwours" + tag;
	std::string va = "fwva" + tag, vb = "fwvb" + tag;
	if(!Run("ip netns add " + peer_) || !Run("ip netns add " + ours_)) {
		error_ = "network namespaces are not permitted here (ip netns add failed; run as root)";
		return;
	}
	bool ok = Run("ip link add " + va + " type veth peer name " + vb) &&
	          Run("ip link set " + va + " netns " + peer_ + " name v0") &&
	          Run("ip link set " + vb + " netns " + ours_ + " name v0");
	for(const std::string& ns : {peer_, ours_})
		ok = ok && Run("ip netns exec " + ns + " sysctl -qw net.ipv6.conf.v0.accept_dad=0") &&
		     Run("ip -n " + ns + " link set lo up");
	ok = ok && Run("ip -n " + peer_ + " addr add 10.99.0.1/24 dev v0") &&
	     Run("ip -n " + peer_ + " addr add 10.99.0.3/24 dev v0") &&
	     Run("ip -n " + ours_ + " addr add 10.99.0.2/24 dev v0") && Run("ip -n " + peer_ + " link set v0 up") &&
	     Run("ip -n " + ours_ + " link set v0 up");
	if(!ok)
		error_ = "the veth pair between the test namespaces could not be set up";
	// The link needs a moment before the first datagram passes.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

NET_NAMESPACES::~NET_NAMESPACES()
{
	StopAll();
	// Deleting a namespace removes its end of the veth pair, and with it the other end.
	Run("ip netns del " + peer_);
	Run("ip netns del " + ours_);
}

void NET_NAMESPACES::RemoveStale()
{
	// A test program that crashed could not delete its pair; its process id is gone now.
	std::error_code ec;
	for(const auto& entry : std::filesystem::directory_iterator("/var/run/netns", ec)) {
		std::string name = entry.path().filename().string();
		for(const char* prefix : {"fwpeer", "fwours"}) {
			std::string_view rest(name);
			if(!rest.starts_with(prefix))
				continue;
			rest.remove_prefix(std::string_view(prefix).size());
			if(rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
				continue;
			pid_t pid = static_cast<pid_t>(std::stol(std::string(rest)));
			if(kill(pid, 0) < 0 && errno == ESRCH)
				Run("ip netns del " + name);
		}
	}
}

bool NET_NAMESPACES::Run(const std::string& command)
{
	return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t NET_NAMESPACES::Spawn(const std::string& ns, const std::vector<std::string>& argv)
{
	std::vector<std::string> full = {"ip", "netns", "exec", ns};
	full.insert(full.end(), argv.begin(), argv.end());
	std::vector<char*> args;
	for(std::string& a : full)
		args.push_back(a.data());
	args.push_back(nullptr);
	pid_t pid = fork();
	if(pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		execvp(args[0], args.data());
		_exit(127);
	}
	if(pid > 0)
		children_.push_back(pid);
	return pid;
}

void NET_NAMESPACES::StopAll()
{
	for(pid_t pid : children_) {
		kill(pid, SIGTERM);
		waitpid(pid, nullptr, 0);
	}
	children_.clear();
}

NET_NAMESPACES::ENTER::ENTER(const std::string& ns)
{
	home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
	int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
	ok_ = home_ >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
	if(fd >= 0)
		close(fd);
}

NET_NAMESPACES::ENTER::~ENTER()
{
	if(home_ < 0)
		return;
	if(ok_)
		(void)setns(home_, CLONE_NEWNET);
	close(home_);
}
