// The services the core and the controllers reach the main window through.

#include "app/app.h"

#include "app/devices_controller.h"
#include "app/discovery_controller.h"
#include "app/log_win.h"
#include "app/maps_controller.h"
#include "app/settings_controller.h"
#include "app/tray_controller.h"
#include "base/text_utils.h"
#include "ui/common/prompt.h"

int APP::ShowPrompt(int kind, const std::string& title, const std::string& text)
{
	return Prompt(this, static_cast<PROMPT_KIND>(kind), QString::fromStdString(title), QString::fromStdString(text));
}

void APP::ShowManual(const std::string& topic)
{
	settings->ShowManual(topic);
}

bool APP::SaveCfg()
{
	return store.SaveCfg();
}

void APP::SaveCfgSoon()
{
	store.SaveCfgSoon();
}

bool APP::SaveLayout()
{
	return store.SaveLayout();
}

std::string APP::GetCfgFolder() const
{
	// Sample files go beside the configuration they belong to (worked out once, at start).
	return store.Folder();
}

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void APP::Log(const std::string& source, const std::string& type, const std::string& message,
                           std::optional<std::int64_t> unixTime)
{
	const LOCAL_TIME now = eventLog.Now();
	// Device names and payloads come from outside: no control character and no byte outside
	// UTF-8 reaches the list or the file raw.
	std::string escaped[3];
	eventLog.Write(views.logList->AddLine(WithControlsEscaped(source, escaped[0]),
	                                      WithControlsEscaped(type, escaped[1]),
	                                      WithControlsEscaped(message, escaped[2]), now),
	               now);
	// The database row carries the event's own time; the list and the file the present.
	if(sqlLog.Insert(source, type, message, unixTime ? LocalTimeOf(*unixTime) : now))
		Log(kAppLogSource, "Failure", "The SQL log fell behind: its oldest waiting rows were dropped", std::nullopt);
}

void APP::DeviceUpdated(DEVICE& device, int index)
{
	if(index == 0) {
		// The device itself changed (it went offline or answers again): its node, its
		// control nodes and its status rows follow at once.
		devices->UpdateDeviceNode(device);
		for(int i = 0; i < static_cast<int>(device.Ctrls.size()); i++)
			devices->UpdateControlStatus(device, i);
		if(tray->Use() != 0)
			tray->Update();
	}
	else {
		devices->UpdateControlNode(device, index - 1);
		devices->UpdateControlStatus(device, index - 1);
	}
	maps->RefreshMapsDevCtrl(device, index);
	emit DevicesChanged();
}

DEVICE* APP::DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg)
{
	return discovery->AddDiscoveredDevice(sender, adapter, true, msg);
}
