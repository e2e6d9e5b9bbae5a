// The launcher's promise: when it says a peer is ready, the first connection or datagram
// reaches it; when the peer never gets ready, the test is told why instead of talking to
// nobody; and no peer outlives its object.

#include "tests/support/peer_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

namespace {

// A server that takes a second before it binds, as a slow start on a loaded machine does;
// the UDP one echoes one datagram.
const char kSlowServer[] = R"(
import socket, sys, time
time.sleep(1)
udp = sys.argv[1] == "udp"
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM if udp else socket.SOCK_STREAM)
s.bind(("127.0.0.1", int(sys.argv[2])))
if udp:
    data, sender = s.recvfrom(100)
    s.sendto(data, sender)
else:
    s.listen()
    print("up", flush=True)
time.sleep(30)
)";

sockaddr_in Loopback(int port)
{
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_port = htons(std::uint16_t(port));
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return a;
}

bool Gone(pid_t pid)
{
	return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(PeerProcess, SlowTcpServerTakesTheFirstConnection)
{
	PEER_PROCESS peer({"python3", "-c", kSlowServer, "tcp", "{port}"}, TcpListening());
	ASSERT_TRUE(peer.Ready()) << peer.Failure();
	ASSERT_GT(peer.Port(), 0);
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = Loopback(peer.Port());
	EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "ready, yet refused";
	close(fd);
}

TEST(PeerProcess, SlowUdpServerGetsTheFirstDatagram)
{
	PEER_PROCESS peer({"python3", "-c", kSlowServer, "udp", "{port}"}, UdpBound());
	ASSERT_TRUE(peer.Ready()) << peer.Failure();
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in a = Loopback(peer.Port());
	ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
	ASSERT_EQ(send(fd, "ping", 4, 0), 4);
	pollfd p{fd, POLLIN, 0};
	char buf[8] = {};
	ASSERT_EQ(poll(&p, 1, 10000), 1);
	EXPECT_EQ(recv(fd, buf, sizeof buf, 0), 4) << "the datagram sent once it was ready was lost";
	EXPECT_STREQ(buf, "ping");
	close(fd);
}

TEST(PeerProcess, ReadyOnItsReadyLine)
{
	PEER_PROCESS peer({"sh", "-c", "sleep 1; echo listening on {port}; echo ACCEPT; sleep 30"}, Prints("ACCEPT", true));
	ASSERT_TRUE(peer.Ready()) << peer.Failure();
	EXPECT_EQ(peer.Output(), "listening on " + std::to_string(peer.Port()) + "\nACCEPT\n");
}

TEST(PeerProcess, NotReadySaysWhyAndLeavesNoProcess)
{
	struct CASE {
		const char* what;
		std::vector<std::string> argv;
		PEER_READY ready;
		const char* failure;
	};
	PEER_READY quick = TcpListening();
	quick.TimeoutMs = 300;
	const CASE cases[] = {
	    {"ends at once", {"sh", "-c", "echo port {port} taken >&2; exit 3"}, TcpListening(), "ended before listening"},
	    {"never listens", {"sleep", "30"}, quick, "not listening after 300 ms"},
	    {"never prints",
	     {"sleep", "30"},
	     [] {
		     PEER_READY r = Prints("ACCEPT", true);
		     r.TimeoutMs = 300;
		     return r;
	     }(),
	     "not printing \"ACCEPT\""},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.what);
		PEER_PROCESS peer(c.argv, c.ready);
		EXPECT_FALSE(peer.Ready());
		EXPECT_FALSE(peer.Running());
		EXPECT_NE(peer.Failure().find(c.failure), std::string::npos) << peer.Failure();
	}
	PEER_PROCESS taken({"sh", "-c", "echo port {port} taken >&2; exit 3"}, TcpListening());
	EXPECT_NE(taken.Failure().find("port " + std::to_string(taken.Port()) + " taken"), std::string::npos)
	    << "its output is part of the account: " << taken.Failure();
}

// Someone else took the port between its reservation and the peer's start: their socket
// does not make our peer ready.
TEST(PeerProcess, ASocketOfAnotherProcessIsNotOurPeer)
{
	int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); // not handed down to the peer
	sockaddr_in a = Loopback(0);
	socklen_t len = sizeof a;
	ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
	ASSERT_EQ(listen(other, 1), 0);
	ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&a), &len), 0);
	PEER_READY ready = TcpListening();
	ready.Port = ntohs(a.sin_port);
	ready.TimeoutMs = 300;
	PEER_PROCESS peer({"sleep", "30"}, ready);
	EXPECT_FALSE(peer.Ready());
	EXPECT_TRUE(PortBoundBy(getpid(), ready.Port, false)) << "the test's own socket is seen as its own";
	close(other);
}

TEST(PeerProcess, GoesWithItsObject)
{
	pid_t pid = -1;
	{
		// A peer that ignores SIGTERM is killed all the same.
		PEER_PROCESS peer({"sh", "-c", "trap '' TERM; echo ACCEPT; while :; do sleep 1; done"},
		                  Prints("ACCEPT", false));
		ASSERT_TRUE(peer.Ready()) << peer.Failure();
		pid = peer.Pid();
		ASSERT_FALSE(Gone(pid));
	}
	EXPECT_TRUE(Gone(pid)) << "still there or not reaped";
}

TEST(PeerProcess, ClientExitCode)
{
	PEER_PROCESS client({"sh", "-c", "read line; echo got $line; exit 7"}, true);
	ASSERT_TRUE(client.Running());
	client.WriteStdin("x\n");
	ASSERT_TRUE(client.WaitExit(10000));
	EXPECT_EQ(client.ExitCode(), 7);
	EXPECT_EQ(client.Output(), "got x\n");
}

TEST(WaitUntil, StepsUntilDoneOrTimeUp)
{
	int steps = 0;
	EXPECT_TRUE(WaitUntil([&] { return true; }, std::chrono::seconds(5), [&] { steps++; }));
	EXPECT_EQ(steps, 0) << "a condition that holds needs no step";

	EXPECT_TRUE(WaitUntil([&] { return steps == 3; }, std::chrono::seconds(5), [&] { steps++; }));
	EXPECT_EQ(steps, 3);

	auto start = std::chrono::steady_clock::now();
	EXPECT_FALSE(WaitUntil([] { return false; }, std::chrono::milliseconds(200), [&] { steps++; }));
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
	EXPECT_GT(steps, 3);
}

} // namespace
