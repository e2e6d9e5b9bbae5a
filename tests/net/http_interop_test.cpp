// The GET client against Python's http.server, started on loopback by the test.

#include <gtest/gtest.h>

#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "net/http_client.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

int FreePort()
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in addr{};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof addr;
	bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
	getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
	close(fd);
	return ntohs(addr.sin_port);
}

TEST(HttpInterop, PythonHttpServer)
{
	TEMP_DIR dir;
	std::string file;
	for(int i = 0; i < 50000; i++)
		file += static_cast<char>('a' + i % 26);
	WriteWholeFile(dir.File("setup.bin"), file);
	std::string port = std::to_string(FreePort());
	const char* argv[] = {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
	                      dir.Path().c_str(), port.c_str(), nullptr};
	pid_t pid = 0;
	ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

	std::string base = "http://127.0.0.1:" + port;
	HTTP_OPTIONS options;
	HTTP_RESULT r;
	// Until the server listens; a loaded machine may take seconds to start Python.
	auto deadline = std::chrono::steady_clock::now() + 60s;
	while(std::chrono::steady_clock::now() < deadline) {
		r = HttpGet(base + "/setup.bin", options);
		if(r.status != 0)
			break;
		std::this_thread::sleep_for(100ms);
	}
	EXPECT_TRUE(r.Ok()) << r.error;
	EXPECT_EQ(r.body, file);

	r = HttpGet(base + "/missing.json", options);
	EXPECT_EQ(r.status, 404);
	EXPECT_NE(r.error.find("answered 404"), std::string::npos) << r.error;

	kill(pid, SIGTERM);
	waitpid(pid, nullptr, 0);
}

} // namespace
