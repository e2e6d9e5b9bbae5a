#pragma once

// A configuration file with content under every top-level key, the keys in file order:
// read by the document on its own and by the main window.

inline const char* const kFullCfg = R"({
    "Cfg": {"ShowDevIp": false, "ShowDevCtrlNode": true, "SystemTrayUse": 2, "SysTraySingleClick": false, "CheckUpdates": true},
    "AppUpdate": {"EnableAutoCheck": false, "LastUpdateCheck": 1796083200},
    "Devices": [{"ID": 3, "Cfg": {"Name": "Hall lamp", "Description": "", "IpAdr": "192.0.2.7", "PskKey": "",
                 "PskId": "", "UseIpso": true, "Tls": false, "NetIfaceNum": 0, "LoggingLevel": 2,
                 "PollingPeriod": 120, "RespTimeout": 5, "RetryCnt": 3},
                 "RegPskKey": "", "RegPskId": "", "Ctrls": []}],
    "MapLayouts": {"Maps": [{"Cfg": {"Name": "Ground floor", "Layout": "", "Resize": true, "KeepRatio": false,
                                     "FlashActiveCtrl": true}, "DevImgs": []}]},
    "Discovery": {"Cfg": {"AutoAddDevices": false, "UseAllNetInterfaces": false, "PollSecs": 120}, "Discovers": []},
    "Networks": {"DisabledNetworks": [{"Name": "docker0", "Description": "bridge", "IfaceNum": 4}]},
    "SaveLogPeriod": 2,
    "SaveLogFolder": "/home/u/logs",
    "ExportLogFolder": "/home/u/export",
    "ExportImportFolder": "/home/u/rules",
    "ImageFolder": "/home/u/plans",
    "Rules": {"Rules": [{"Name": "night"}]},
    "BasicCode": "10 x = 1\n20 GOTO 10",
    "Sql": {"Cfg": {"Type": 0, "DataBase": "", "Host": "", "User": "", "Pwd": ""}}
})";
