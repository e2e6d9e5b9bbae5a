#pragma once

// The tests of the discovery windows run inside two network namespaces made for the test
// program (tests/devices/net_namespaces.h), so that the discovery they open reaches no
// real network. The peer end has a second subnet, so one device there answers a poll from
// two of our addresses: 10.99.0.1 and 10.98.0.1 by IPv4, and its link-local IPv6 address.
// The main window is built inside our namespace over an empty device list, after its
// start-up step has run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <net/if.h>

#include "devices/discovery.h"
#include "devices/listeners.h"
#include "tests/app/app_fixture.h"
#include "tests/devices/net_namespaces.h"
#include "tests/support/wait_until.h"
#include "ui/common/prompt.h"

// A discovery entry with only the fields a test sets.
inline DISCOVER_NET Net(const std::string& name, const std::string& description, bool background)
{
	DISCOVER_NET net;
	net.Name = name;
	net.Description = description;
	net.BackGnd = background;
	return net;
}

struct DISCOVERY_WINDOWS : ::testing::Test {
	static void SetUpTestSuite()
	{
		nets = std::make_unique<NET_NAMESPACES>();
		if(!nets->Error().empty())
			return;
		for(const std::string& command : {"ip -n " + nets->Peer() + " addr add 10.98.0.1/24 dev v0",
		                                  "ip -n " + nets->Ours() + " addr add 10.98.0.2/24 dev v0"})
			if(std::system((command + " >/dev/null 2>&1").c_str()) != 0)
				secondSubnet = false;
	}
	static void TearDownTestSuite() { nets.reset(); }

	void SetUp() override
	{
		if(!nets->Error().empty())
			GTEST_SKIP() << nets->Error();
		enter = std::make_unique<NET_NAMESPACES::ENTER>(nets->Ours());
		if(!enter->Ok())
			GTEST_SKIP() << "could not enter the test namespace (setns)";
		v0 = static_cast<int>(if_nametoindex("v0")) + 1;
		ClearDeviceList();
		ClearPromptHistory();
		app = &f.Open({}, true);
		// The start-up step opens the listeners and background discovery.
		WaitUntil([] { return false; }, std::chrono::milliseconds(50), [] { QCoreApplication::processEvents(); });
	}
	void TearDown() override
	{
		f.app.reset();
		Discovery.Close();
		Discovery.SetAdapterSource(GetNetAdapters);
		Discovery.Discovers.clear();
		Discovery.Cfg = DISCOVERY_CFG();
		Discovery.PollCountdown = 3;
		Listeners.CloseAll();
		ClearDeviceList();
		if(nets)
			nets->StopAll();
		enter.reset();
	}

	// Starts libcoap's server in the peer namespace, joined to `group` on v0.
	void StartDevice(const char* group)
	{
		nets->Spawn(nets->Peer(), {"coap-server-notls", "-g", group, "-G", "v0", "-v", "0"});
	}

	inline static std::unique_ptr<NET_NAMESPACES> nets;
	inline static bool secondSubnet = true;
	std::unique_ptr<NET_NAMESPACES::ENTER> enter;
	int v0 = 0;
	APP_FIXTURE f;
	APP* app = nullptr;
};
