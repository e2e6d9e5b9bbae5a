/*
 * Routes the core's free functions to whichever SHELL is installed, through one process-wide
 * atomic pointer. Each forwarding function loads that pointer once and both tests and calls
 * through its local copy, so a SetShell(nullptr) in between cannot turn a tested pointer null. The
 * pointer owns nothing: an installed shell has to outlive the calls already running through it.
 */
#include "base/shell.h"

#include <atomic>

namespace {
std::atomic<SHELL*> theShell{nullptr};
}

void SetShell(SHELL* shell)
{
	theShell.store(shell);
}
SHELL* GetShell()
{
	return theShell.load();
}

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void Log(const std::string& source, const std::string& type, const std::string& message,
                      std::optional<std::int64_t> unixTime)
{
	if(SHELL* s = GetShell())
		s->Log(source, type, message, unixTime);
}

void DeviceUpdated(DEVICE& device, int index)
{
	if(SHELL* s = GetShell())
		s->DeviceUpdated(device, index);
}

DEVICE* DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg)
{
	SHELL* s = GetShell();
	return s ? s->DeviceDiscovered(sender, adapter, msg) : nullptr;
}

bool SaveCfg()
{
	SHELL* s = GetShell();
	return s ? s->SaveCfg() : false;
}

void SaveCfgSoon()
{
	if(SHELL* s = GetShell())
		s->SaveCfgSoon();
}

std::string GetCfgFolder()
{
	SHELL* s = GetShell();
	return s ? s->GetCfgFolder() : std::string();
}

bool GetShowDevIp()
{
	SHELL* s = GetShell();
	// With no shell the answer is true, so addresses count as shown.
	return s ? s->GetShowDevIp() : true;
}

bool GetShowDevCtrlNode()
{
	SHELL* s = GetShell();
	return s ? s->GetShowDevCtrlNode() : true;
}
