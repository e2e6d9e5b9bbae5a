// A DTLS 1.2 PSK handshake plus one confirmable GET against libcoap's coap-server-openssl
// on the loopback: ours (a fresh socket and session per iteration, as a device's first
// request after start or after going offline) beside coap-client-openssl doing the same
// against the same server, its process start included, as a user would run it.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

#include <benchmark/benchmark.h>

#include "coap/coap_msg.h"
#include "net/skt.h"
#include "security/tls/dtls_peer.h"

extern char** environ;

namespace {

const std::string kLoopback = "127.0.0.1";
const std::string kKey = "secretPSK";
const std::string kId = "bench";

pid_t Spawn(const std::vector<std::string>& argv)
{
	std::vector<char*> args;
	for(const std::string& a : argv)
		args.push_back(const_cast<char*>(a.c_str()));
	args.push_back(nullptr);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	if(posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&fa);
	return pid;
}

int BoundPort(const SKT& s)
{
	SOCK_ADDR a;
	a.Len = sizeof a.Storage;
	getsockname(s.Handle, reinterpret_cast<sockaddr*>(&a.Storage), &a.Len);
	return a.Port();
}

// One confirmable GET of `path` through `skt` to port: sends it as soon as the session
// lets it go, then waits for its answer. False after `seconds` without one.
bool Get(SKT& skt, int port, const char* path, double seconds)
{
	COAP_MSG req;
	req.Init(kCoapCon, kCoapGet, 0x1234, path);
	req.Token = "tk";
	std::string bytes = CoapEncode(req);
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	bool sent = false;
	while(std::chrono::steady_clock::now() < end) {
		if(!sent)
			sent = skt.SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &kLoopback, port, 0);
		pollfd p{skt.Handle, POLLIN, 0};
		if(poll(&p, 1, 20) == 0) {
			(void)skt.TickSessions();
			continue;
		}
		std::uint8_t buf[2048];
		int n = skt.Recv(buf, sizeof buf);
		COAP_MSG ans;
		if(n > 0 && CoapDecode(ans, buf, static_cast<size_t>(n)) && ans.Id == req.Id && ans.Type == kCoapAck)
			return true;
	}
	return false;
}

// coap-server-openssl with -k on a free port pair (CoAP on p, CoAPS on p + 1).
class SERVER {
public:
	SERVER()
	{
		for(int attempt = 0; attempt < 5 && pid_ < 0; attempt++) {
			SKT probe;
			if(!probe.Open(0, false, false, &kLoopback, 0))
				continue;
			port_ = BoundPort(probe);
			probe.Close();
			SKT next;
			if(!next.Open(port_ + 1, false, false, &kLoopback, 0))
				continue;
			next.Close();
			pid_ = Spawn({"coap-server-openssl", "-A", kLoopback, "-p", std::to_string(port_), "-k", kKey, "-v", "0"});
			// Until it listens, a request is lost (or refused): ask again.
			bool up = false;
			for(int i = 0; i < 30 && pid_ > 0 && !up; i++) {
				SKT ping;
				ping.Datagram = true;
				up = Get(ping, port_, nullptr, 0.1);
			}
			if(!up)
				Stop();
		}
	}
	~SERVER() { Stop(); }
	void Stop()
	{
		if(pid_ > 0) {
			kill(pid_, SIGTERM);
			waitpid(pid_, nullptr, 0);
		}
		pid_ = -1;
	}
	bool Ok() const { return pid_ > 0; }
	int DtlsPort() const { return port_ + 1; }

private:
	pid_t pid_ = -1;
	int port_ = 0;
};

SERVER& Server()
{
	static SERVER server;
	return server;
}

// Our sessions are cached per peer and identity, so a second session with the same pair
// is resumed (RFC 5246 section 7.3). `full`: every iteration uses an identity of its own
// (the server takes any), so each one runs the full handshake that coap-client runs.
void OursHandshakeAndGet(benchmark::State& state, bool full)
{
	InstallDtlsSessions();
	if(!Server().Ok()) {
		state.SkipWithError("coap-server-openssl did not start");
		return;
	}
	static int run = 0;
	for(auto _ : state) {
		SKT skt;
		skt.Datagram = true;
		skt.UseDtls(true);
		skt.PskKey = kKey;
		skt.PskId = full ? kId + std::to_string(++run) : kId;
		if(!Get(skt, Server().DtlsPort(), "time", 5)) {
			state.SkipWithError("no answer over DTLS");
			return;
		}
	}
}

void BM_OursHandshakeAndGet(benchmark::State& state)
{
	OursHandshakeAndGet(state, true);
}

void BM_OursResumedHandshakeAndGet(benchmark::State& state)
{
	OursHandshakeAndGet(state, false);
}

void BM_CoapClientHandshakeAndGet(benchmark::State& state)
{
	if(!Server().Ok()) {
		state.SkipWithError("coap-server-openssl did not start");
		return;
	}
	std::string uri = "coaps://127.0.0.1:" + std::to_string(Server().DtlsPort()) + "/time";
	for(auto _ : state) {
		pid_t pid = Spawn({"coap-client-openssl", "-k", kKey, "-u", kId, "-m", "get", uri});
		int status = 0;
		if(pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("coap-client-openssl failed");
			return;
		}
	}
}

} // namespace

BENCHMARK(BM_OursHandshakeAndGet)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursResumedHandshakeAndGet)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoapClientHandshakeAndGet)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
