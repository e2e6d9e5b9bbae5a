#pragma once

// The application's single image list: 107 named images with alpha, at fixed positions.
// The position is an image's identity: consumers ask for it through the named constants
// below, so the order never changes and images that nothing shows today keep their places.
// Each image is drawn from its SVG in the Qt resources the first time it is asked for,
// exactly once even when two threads ask at the same moment, and kept for the run.

#include <string_view>

#include <QIcon>
#include <QImage>
#include <QSize>

class IMAGECLASS {
public:
	// clang-format off
	enum ID : int {
		Device48, Device, DeviceNew, DeviceOffline, DeviceAlert, ControlDevice, ControlDeviceAlert,
		ControlDeviceActive, Spanner, SpannerCog16, Eye12, BrightEye16, Eye16, Eye48, EyeDevice,
		EyeDevice2, New, Globe16, GlobeEdit, NewGlobe16, NewGlobe2, Globe14, Switch, SwitchActive,
		SwitchAlert, DualSwitch, DualSwitchActive, DualSwitchAlert, SwitchX24, Switch48, Mag, Wizz16,
		Scroll16, Active, Networks, Offline, Alert, Alert14, Alert8, Button15, ButtonX, LittleRun,
		Run16, Stop16, SqlSettings, LogSettings, Basic, ExportBasic, ImportBasic, ControlGear,
		ExportRules, ImportRules, Gear, Gear22, Cog8, Cog12, PgUp12, PgDn12, LeftArrow12,
		RightArrow12, UpArrow12, DownArrow12, LeftMostArrow12, RightMostArrow12, ZoomOutHorz12,
		ZoomInHorz12, ZoomOutVert12, ZoomInVert12, Chart12, Db12, Sort, Filter16, Write, App, AppDel,
		Pir, PirActive, PirAlert, Light, LightActive, LightAlert, VoltMeter, VoltMeterActive,
		AmpMeter, AmpMeterActive, PwrMeter, PwrMeterActive, FreqMeter, FreqMeterActive, Temperature,
		TemperatureActive, BoxCross, Cross, Minus, Plus, Query12, Query16, Query48, Counts16,
		ChartSum16, Chart16, TreeJoin, zTreeJoin, Help12, Help, Help32, Logo,
	};
	// clang-format on
	static constexpr int kCount = 107;

	// Get gives the image at `position` (0 to 106); a null image outside that range.
	[[nodiscard]] static QImage Get(int position);
	// Icon gives the same image as an icon for menus, tool bars and windows (GUI thread).
	[[nodiscard]] static QIcon Icon(int position);
	// Find gives the position of the image named exactly `name` (case-sensitive), else -1.
	[[nodiscard]] static int Find(std::string_view name);
	// The name and the size of the image at `position`; empty outside the range.
	[[nodiscard]] static std::string_view Name(int position);
	[[nodiscard]] static QSize Size(int position);
	// How many images have been drawn so far (none before the first Get).
	[[nodiscard]] static int DecodedCount();
};
