#pragma once

#include "base/json_io.h"

// The general settings, stored under "Cfg".
struct APP_CFG {
	bool ShowDevIp = true;
	bool ShowDevCtrlNode = true;
	bool CheckUpdates = false;
	bool SysTraySingleClick = true;
	int SystemTrayUse = 1; // 0 no tray icon, 1 minimise to the tray, 2 close to the tray

	void Jsonize(JsonIO& io)
	{
		io("ShowDevIp", ShowDevIp)("ShowDevCtrlNode", ShowDevCtrlNode)("SystemTrayUse", SystemTrayUse)(
		    "SysTraySingleClick", SysTraySingleClick)("CheckUpdates", CheckUpdates);
	}
};
