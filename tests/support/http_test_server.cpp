#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/format.h"

HTTP_TEST_SERVER::HTTP_TEST_SERVER(bool ipv6) : ipv6_(ipv6)
{
	fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if(fd_ < 0)
		return;
	int one = 1;
	setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
	sockaddr_storage addr{};
	socklen_t len = 0;
	if(ipv6) {
		auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
		a6->sin6_family = AF_INET6;
		a6->sin6_addr = in6addr_loopback;
		len = sizeof *a6;
	}
	else {
		auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
		a4->sin_family = AF_INET;
		a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		len = sizeof *a4;
	}
	if(bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 16) != 0 ||
	   getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
		close(fd_);
		fd_ = -1;
		return;
	}
	port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
	                   : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
	thread_ = std::thread([this] { Run(); });
}

HTTP_TEST_SERVER::~HTTP_TEST_SERVER()
{
	stop_ = true;
	if(thread_.joinable())
		thread_.join();
	for(int fd : hung_)
		close(fd);
	if(fd_ >= 0)
		close(fd_);
}

std::string HTTP_TEST_SERVER::Url(const std::string& target) const
{
	return Format(ipv6_ ? "http://[::1]:%d%s" : "http://127.0.0.1:%d%s", port_, target);
}

void HTTP_TEST_SERVER::Reply(const std::string& target, const std::string& raw, bool keepOpen)
{
	std::lock_guard lock(lock_);
	replies_[target] = raw;
	holds_[target] = keepOpen;
}

void HTTP_TEST_SERVER::Hang(const std::string& target)
{
	std::lock_guard lock(lock_);
	hangs_[target] = true;
}

std::string HTTP_TEST_SERVER::Response(const std::string& body, int status, const std::string& extraHeaders)
{
	return Format("HTTP/1.1 %d Status\r\nContent-Length: %u\r\n%s\r\n", status, body.size(), extraHeaders) + body;
}

std::vector<std::string> HTTP_TEST_SERVER::Requests() const
{
	std::lock_guard lock(lock_);
	return requests_;
}

void HTTP_TEST_SERVER::Run()
{
	while(!stop_) {
		pollfd pfd{fd_, POLLIN, 0};
		if(poll(&pfd, 1, 20) <= 0)
			continue;
		int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
		if(client >= 0)
			Serve(client);
	}
}

void HTTP_TEST_SERVER::Serve(int client)
{
	std::string head;
	char buffer[4096];
	while(head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stop_) {
		pollfd pfd{client, POLLIN, 0};
		if(poll(&pfd, 1, 20) <= 0)
			continue;
		ssize_t n = recv(client, buffer, sizeof buffer, 0);
		if(n <= 0)
			break;
		head.append(buffer, static_cast<size_t>(n));
	}
	if(head.empty()) { // connected and left without a request
		close(client);
		return;
	}
	std::string target;
	size_t sp = head.find(' ');
	if(sp != std::string::npos)
		target = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
	std::string reply = Response("not found", 404);
	bool hold = false;
	{
		std::lock_guard lock(lock_);
		requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
		if(hangs_.count(target)) {
			hung_.push_back(client);
			return;
		}
		if(auto it = replies_.find(target); it != replies_.end()) {
			reply = it->second;
			hold = holds_[target];
		}
	}
	size_t sent = 0;
	while(sent < reply.size()) {
		ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
		if(n <= 0)
			break;
		sent += static_cast<size_t>(n);
	}
	if(hold) {
		std::lock_guard lock(lock_);
		hung_.push_back(client);
		return;
	}
	shutdown(client, SHUT_WR);
	close(client);
}
