#pragma once

// A small HTTP/1.1 server on loopback for tests of HTTP clients. It serves scripted raw
// replies by request target from its own thread, one connection at a time, and records
// every request head it reads. Nothing leaves the machine: it binds 127.0.0.1 (or ::1)
// on a free port.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HTTP_TEST_SERVER {
public:
	explicit HTTP_TEST_SERVER(bool ipv6 = false);
	~HTTP_TEST_SERVER();
	HTTP_TEST_SERVER(const HTTP_TEST_SERVER&) = delete;
	HTTP_TEST_SERVER& operator=(const HTTP_TEST_SERVER&) = delete;

	bool Listening() const { return fd_ >= 0; }
	int Port() const { return port_; }
	// "http://127.0.0.1:PORT" (or "http://[::1]:PORT") followed by `target`.
	std::string Url(const std::string& target) const;

	// Reply: the raw bytes sent for requests to `target` (path and query, exact), after
	// which the connection is closed, or with `keepOpen` held open until the server
	// stops. Unknown targets get 404.
	void Reply(const std::string& target, const std::string& raw, bool keepOpen = false);
	// Hang: requests to `target` are read and never answered.
	void Hang(const std::string& target);

	// A complete 200 (or other status) reply with Content-Length.
	static std::string Response(const std::string& body, int status = 200, const std::string& extraHeaders = {});

	// The request heads read so far (request line and fields).
	std::vector<std::string> Requests() const;

private:
	void Run();
	void Serve(int client);

	int fd_ = -1;
	int port_ = 0;
	bool ipv6_ = false;
	std::atomic<bool> stop_{false};
	mutable std::mutex lock_;
	std::map<std::string, std::string> replies_;
	std::map<std::string, bool> hangs_, holds_;
	std::vector<std::string> requests_;
	std::vector<int> hung_;
	std::thread thread_;
};
