#pragma once

#include <string>

#include "base/json_io.h"

// The general settings, stored under "Cfg".
struct APP_CFG {
	bool ShowDevIp = true;
	bool ShowDevCtrlNode = true;
	bool CheckUpdates = false;
	bool SysTraySingleClick = true;
	int SystemTrayUse = 1; // 0 no tray icon, 1 minimise to the tray, 2 close to the tray
	// The web address the assisted setup offers for support at the end of a first start;
	// empty: none is shown. Written only when set.
	std::string SupportAddress;

	void Jsonize(JsonIO& io)
	{
		io("ShowDevIp", ShowDevIp)("ShowDevCtrlNode", ShowDevCtrlNode)("SystemTrayUse", SystemTrayUse)(
		    "SysTraySingleClick", SysTraySingleClick)("CheckUpdates", CheckUpdates);
		if(io.IsLoading() || !SupportAddress.empty())
			io("SupportAddress", SupportAddress);
	}
};
