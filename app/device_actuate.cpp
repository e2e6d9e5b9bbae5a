// Commanding controls by hand: one control, or every control of a group.

#include "app/devices_controller.h"

#include <chrono>

#include "app/services.h"

#include "devices/forms/actuate_command.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "ui/common/busy_wait.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_actuate_control_win.h"
#include "ui/devices/with_actuate_group_win.h"

namespace {

// A control that is not observed reports only when asked: when its value is older than
// three seconds, ask now and wait up to about a second for the answer (the windows kept
// painting), so that the dialog proposes the command that reverses the present state.
void RefreshStatus(DEVICE& device, int index)
{
	const DEVICE_CTRL& ctrl = device.Ctrls[static_cast<size_t>(index)];
	if(ctrl.Observable && !ctrl.ObserveRefused)
		return;
	const std::int64_t now = device.Clock().UnixNow();
	auto stale = [&] {
		return index < static_cast<int>(device.Ctrls.size()) &&
		       device.Ctrls[static_cast<size_t>(index)].LastUpdate + 3 < now;
	};
	if(!stale())
		return;
	device.QueryStatus(index);
	BusyWait([&] { return !stale(); }, [&device] { device.Poll(); }, 100, std::chrono::milliseconds(10));
}

ACTUATE_SETTINGS SettingsOf(const DEVICE_CTRL& ctrl)
{
	ACTUATE_SETTINGS settings;
	settings.ControlName = ctrl.Cfg.Name;
	settings.ValueText = ctrl.ValueText;
	settings.LastCmdDuration = ctrl.LastCmdDuration;
	settings.LastCmdLevel = ctrl.LastCmdLevel;
	settings.LastUseRawCmd = ctrl.LastUseRawCmd;
	settings.LastRawCmd = ctrl.LastRawCmd;
	settings.LastRawCmdFmtType = ctrl.LastRawCmdFmtType;
	return settings;
}

void StoreSettings(DEVICE_CTRL& ctrl, const ACTUATE_SETTINGS& settings)
{
	ctrl.LastCmdDuration = settings.LastCmdDuration;
	ctrl.LastCmdLevel = settings.LastCmdLevel;
	ctrl.LastUseRawCmd = settings.LastUseRawCmd;
	ctrl.LastRawCmd = settings.LastRawCmd;
	ctrl.LastRawCmdFmtType = settings.LastRawCmdFmtType;
}

} // namespace

void DEVICES_CONTROLLER::ActuateDeviceCtrl(DEVICE& device, int ctrl)
{
	if(ctrl < 0 || ctrl >= static_cast<int>(device.Ctrls.size()))
		return;
	RefreshStatus(device, ctrl);
	WithActuateControlWin dialog(SettingsOf(device.Ctrls[static_cast<size_t>(ctrl)]), window_);
	LoadWinPlacement(services_.Layout()[kSetActuatorControlWin], &dialog);
	const bool accepted = dialog.exec() == QDialog::Accepted;
	// The control may have gone while the dialog ran.
	if(accepted && ctrl < static_cast<int>(device.Ctrls.size())) {
		const ACTUATE_CHOICE choice = dialog.Result();
		if(const std::optional<ACTUATE_COMMAND> command = CommandOf(choice))
			device.SendCommand(command->Value, ctrl, command->Source, command->Duration, command->Format);
		DEVICE_CTRL& c = device.Ctrls[static_cast<size_t>(ctrl)];
		ACTUATE_SETTINGS settings = SettingsOf(c);
		if(Remember(settings, choice)) {
			StoreSettings(c, settings);
			services_.SaveCfg();
		}
	}
	if(StoreWinPlacement(services_.Layout()[kSetActuatorControlWin], &dialog))
		services_.SaveLayout();
}

void DEVICES_CONTROLLER::ActuateDeviceCtrlGroup()
{
	WithActuateGroupWin dialog(GroupNames(DeviceList), window_);
	LoadWinPlacement(services_.Layout()[kSetActuatorGroupWin], &dialog);
	if(dialog.exec() == QDialog::Accepted) {
		// No command without a group name: an empty one would reach every control that has
		// no group.
		const ACTUATE_CHOICE choice = dialog.Result();
		if(const std::optional<ACTUATE_COMMAND> command = GroupCommandOf(choice))
			DeviceList.CommandGroup(command->Value, choice.Group, command->Source, command->Duration);
	}
	if(StoreWinPlacement(services_.Layout()[kSetActuatorGroupWin], &dialog))
		services_.SaveLayout();
}
