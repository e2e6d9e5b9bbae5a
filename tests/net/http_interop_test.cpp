// The GET client against Python's http.server, started on loopback by the test.

#include <gtest/gtest.h>

#include "net/http_client.h"
#include "tests/support/peer_process.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(HttpInterop, PythonHttpServer)
{
	TEMP_DIR dir;
	std::string file;
	for(int i = 0; i < 50000; i++)
		file += static_cast<char>('a' + i % 26);
	WriteWholeFile(dir.File("setup.bin"), file);
	// A loaded machine may take seconds to start Python: ready once it listens.
	PEER_READY ready;
	ready.TimeoutMs = 60000;
	PEER_PROCESS server({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.Path(), "{port}"},
	                    ready);
	ASSERT_TRUE(server.Ready()) << server.Failure();

	std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
	HTTP_OPTIONS options;
	HTTP_RESULT r = HttpGet(base + "/setup.bin", options);
	EXPECT_TRUE(r.Ok()) << r.error;
	EXPECT_EQ(r.body, file);

	r = HttpGet(base + "/missing.json", options);
	EXPECT_EQ(r.status, 404);
	EXPECT_NE(r.error.find("answered 404"), std::string::npos) << r.error;
}

} // namespace
