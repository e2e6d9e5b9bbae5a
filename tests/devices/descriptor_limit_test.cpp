// A socket per device against the process's descriptor limit, in a child process whose
// limits the test sets (as `prlimit --nofile=<soft>:<hard>` would): raised to the hard limit
// at start, 2,000 devices all open their sockets; under a hard limit of 1,024 those that
// cannot are logged by name and retried, and the rest work on; the sockets always leave the
// last descriptors to the rest of the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/format.h"
#include "devices/device_list.h"
#include "net/fd_limit.h"
#include "tests/devices/device_fixture.h"

namespace {

// Runs `body` in a child with the descriptor limits `soft`:`hard`; what it returns (empty
// when all is well) comes back, or why the child did not finish.
std::string InChild(rlim_t soft, rlim_t hard, const std::function<std::string()>& body)
{
	int pipeFds[2];
	if(pipe(pipeFds) != 0)
		return "no pipe";
	pid_t pid = fork();
	if(pid < 0)
		return "no fork";
	if(pid == 0) {
		close(pipeFds[0]);
		rlimit limit{soft, hard};
		std::string report = setrlimit(RLIMIT_NOFILE, &limit) == 0 ? body() : "cannot set the limits";
		(void)!write(pipeFds[1], report.data(), report.size());
		_exit(0);
	}
	close(pipeFds[1]);
	std::string report;
	char buf[4096];
	for(ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
		report.append(buf, static_cast<size_t>(n));
	close(pipeFds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	if(!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return "the child did not finish: " + report;
	return report;
}

constexpr int kDevices = 2000;

// A list of devices aimed at a responder, started.
struct MANY {
	RECORDING_SHELL shell;
	FAKE_CLOCK clock;
	RESPONDER peer;
	DEVICE_LIST list{clock};

	explicit MANY(int devices = kDevices)
	{
		for(int i = 0; i < devices; i++) {
			DEVICE* d = list.Add();
			AimAt(*d, peer);
			d->Cfg.Name = Format("dev%d", i);
			d->Cfg.PollingPeriod = 1000;
		}
		list.StartAll();
	}
	int Open() const
	{
		int open = 0;
		for(int i = 0; i < list.GetCount(); i++)
			open += list.Get(i)->Skt.Handle >= 0;
		return open;
	}
	int HighestHandle() const
	{
		int highest = -1;
		for(int i = 0; i < list.GetCount(); i++)
			highest = std::max(highest, list.Get(i)->Skt.Handle);
		return highest;
	}
};

// What the rest of the process opens in a busy moment: pipes (a thread's wake-up), a
// socket (a look-up, the database) and a file. Empty when all of it could be opened.
std::string OpenWhatTheRestNeeds()
{
	std::vector<int> fds;
	std::string failed;
	for(int i = 0; i < 12 && failed.empty(); i++) {
		int p[2];
		if(pipe(p) != 0)
			failed = Format("pipe %d: %s", i, std::strerror(errno));
		else
			fds.insert(fds.end(), {p[0], p[1]});
	}
	if(int s = socket(AF_INET, SOCK_STREAM, 0); s >= 0)
		fds.push_back(s);
	else if(failed.empty())
		failed = Format("socket: %s", std::strerror(errno));
	if(int f = open("/proc/self/status", O_RDONLY); f >= 0)
		fds.push_back(f);
	else if(failed.empty())
		failed = Format("file: %s", std::strerror(errno));
	for(int fd : fds)
		close(fd);
	return failed;
}

TEST(DescriptorLimit, RaisedToTheHardLimitTwoThousandDevicesAllOpen)
{
	std::string report = InChild(1024, 8192, [] {
		if(RaiseDescriptorLimit() != 8192)
			return std::string("the soft limit was not raised");
		MANY many;
		int open = many.Open();
		return open == kDevices ? std::string() : Format("%d of %d sockets open", open, kDevices);
	});
	EXPECT_EQ(report, "");
}

TEST(DescriptorLimit, DevicesWithoutASocketAreLoggedByNameAndRetried)
{
	std::string report = InChild(1024, 1024, [] {
		RaiseDescriptorLimit();
		MANY many;
		int open = many.Open();
		if(open < 900 || open >= kDevices)
			return Format("%d sockets open", open);
		std::string reason = std::strerror(EMFILE);
		int logged = 0;
		for(int i = 0; i < kDevices; i++) {
			DEVICE& d = *many.list.Get(i);
			std::string line = Format("Device %s socket could not be opened: %s", d.GetName(), reason);
			int n = many.shell.Count(line);
			if(d.Skt.Handle >= 0 ? n != 0 : n != 1)
				return Format("%s: logged %d times: %s", d.GetName(), n, line);
			logged += n;
		}
		if(logged != kDevices - open)
			return Format("%d logged, %d without a socket", logged, kDevices - open);
		// The devices with a socket work on; once some are removed, the others get theirs
		// on the next per-second step, and nothing is logged twice.
		many.peer.Drain();
		for(int i = 0; i < 200; i++)
			many.list.Remove(many.list.Get(0));
		many.clock.Advance(1);
		many.list.TickAll();
		int after = many.Open();
		if(after != open)
			return Format("%d open after the retry, %d before", after, open);
		size_t lines = many.shell.Lines.size();
		many.list.TickAll();
		if(many.shell.Lines.size() != lines)
			return std::string("a retry that failed again was logged again");
		return std::string();
	});
	EXPECT_EQ(report, "");
}

// More devices than the limit allows: the sockets stop short of the reserve, so the rest of
// the process can still open what it needs, and the devices beyond wait, logged once, while
// the others are answered.
TEST(DescriptorLimit, TheReserveIsLeftToTheRestOfTheProcess)
{
	constexpr int kMore = 2100;
	std::string report = InChild(1024, 2048, [] {
		if(RaiseDescriptorLimit() != 2048)
			return std::string("the soft limit was not raised");
		MANY many(kMore);
		const int open = many.Open();
		if(open < 1800 || open >= kMore)
			return Format("%d sockets open", open);
		if(many.HighestHandle() >= 2048 - kDescriptorReserve)
			return Format("a socket holds descriptor %d", many.HighestHandle());
		if(std::string failed = OpenWhatTheRestNeeds(); !failed.empty())
			return "with the devices started: " + failed;
		int logged = 0;
		for(const auto& line : many.shell.Lines)
			logged += line.Message.find("socket could not be opened") != std::string::npos;
		if(logged != kMore - open)
			return Format("%d logged, %d without a socket", logged, kMore - open);

		// The devices with a socket are answered; the waiting ones retry every second
		// without taking the reserve or logging again.
		std::vector<COAP_MSG> requests = many.peer.Drain();
		if(requests.empty())
			return std::string("no request reached the responder");
		many.peer.Reply(AnswerTo(requests.back(), 205, "</a>", 40));
		for(int i = 0; i < 3; i++) {
			many.clock.Advance(1);
			many.list.TickAll();
			many.list.PollAll();
		}
		int answered = 0;
		for(int i = 0; i < many.list.GetCount(); i++)
			answered += many.list.Get(i)->RecvCnt;
		if(answered != 1)
			return Format("%d answers taken", answered);
		if(many.Open() != open || many.HighestHandle() >= 2048 - kDescriptorReserve)
			return Format("%d open after the retries, highest descriptor %d", many.Open(), many.HighestHandle());
		if(std::string failed = OpenWhatTheRestNeeds(); !failed.empty())
			return "after the retries: " + failed;
		int loggedAfter = 0;
		for(const auto& line : many.shell.Lines)
			loggedAfter += line.Message.find("socket could not be opened") != std::string::npos;
		return loggedAfter == logged ? std::string() : Format("%d logged after the retries", loggedAfter);
	});
	EXPECT_EQ(report, "");
}

} // namespace
