#pragma once

// PEER_PROCESS: a peer program for interoperability tests (openssl s_server/s_client,
// gnutls-serv/gnutls-cli, libcoap's coap-server-*/coap-client-*, Python's http.server). Its
// standard output and error go to a file the test reads; it is stopped (SIGTERM, then
// SIGKILL) and reaped when the object goes.
//
// A server is started on a port the launcher reserves: every argument holding "{port}"
// gets the number of a loopback port found free. The constructor returns only once the
// peer is ready (see PEER_READY) or the time is up; a peer that died before it was ready
// (its port taken in the meantime) is started again on another port. A test checks
// Ready() and shows Failure() before it talks to the peer.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// How the launcher tells that a server peer is ready.
struct PEER_READY {
	bool Udp = false;                    // the port is reserved, and looked for, as UDP (else TCP)
	std::string Address = "127.0.0.1";   // where the port is reserved
	int Port = 0;                        // a port the caller chose (a restart on the same port): no reservation
	std::string Text;                    // when set: until the peer's output shows this text
	std::function<bool(int port)> Probe; // when set: until this returns true (a protocol ping)
	// With neither: until a socket of the peer itself (not of a program it starts, nor of
	// anyone who took the port meanwhile) listens (TCP) or is bound (UDP) on the port; what
	// a client sends from then on waits in that socket's queue.
	int TimeoutMs = 30000;
	int Attempts = 3; // starts on fresh ports when the peer dies before ready (not with Port)
	bool PipeStdin = false;
};

// The usual cases: a TCP server listening, a UDP server bound, a server that prints `text`
// once it serves; with the peer's standard input a pipe when `pipeStdin`.
PEER_READY TcpListening(bool pipeStdin = false);
PEER_READY UdpBound(bool pipeStdin = false);
PEER_READY Prints(const std::string& text, bool udp, bool pipeStdin = false);

class PEER_PROCESS {
public:
	// A client (or any program on fixed arguments): started at once, no waiting.
	explicit PEER_PROCESS(const std::vector<std::string>& argv, bool pipeStdin = false);
	// A server on a reserved port, ready when this returns (or Ready() false).
	PEER_PROCESS(const std::vector<std::string>& argv, const PEER_READY& ready);
	~PEER_PROCESS();
	PEER_PROCESS(const PEER_PROCESS&) = delete;
	PEER_PROCESS& operator=(const PEER_PROCESS&) = delete;

	bool Running() const { return pid_ > 0; }
	bool Ready() const { return ready_; }
	// Why the peer is not ready: program, port, time waited and its output.
	const std::string& Failure() const { return failure_; }
	int Port() const { return port_; }
	pid_t Pid() const { return pid_; }

	// WriteStdin: bytes to the peer's standard input (when piped).
	void WriteStdin(const std::string& data);
	void CloseStdin();
	// Output: what the peer printed so far (stdout and stderr).
	std::string Output();
	// WaitExit: waits up to timeoutMs for the process to end by itself; ExitCode is its
	// exit status then (-1 when killed by a signal or still running).
	bool WaitExit(int timeoutMs);
	int ExitCode() const { return exitCode_; }
	// SIGTERM (SIGKILL after a second) and reaped; nothing when not running.
	void Stop();

private:
	bool Start(const std::vector<std::string>& argv, bool pipeStdin);
	bool AwaitReady(const PEER_READY& ready);
	void Reap();

	pid_t pid_ = -1;
	int stdinFd_ = -1;
	int outFd_ = -1;
	std::string outFile_;
	std::string output_;
	int port_ = 0;
	bool ready_ = false;
	int exitCode_ = -1;
	std::string failure_;
};

// FreePort: a port on `address` (IPv4) that was free a moment ago (bound with port 0 and
// read back); 0 when none could be bound.
int FreePort(bool udp, const std::string& address = "127.0.0.1");
// PortBoundBy: whether a socket of process `pid` listens (TCP) or is bound (UDP) on `port`,
// on any address, IPv4 or IPv6 (from /proc/net and the process's open files).
bool PortBoundBy(pid_t pid, int port, bool udp);
