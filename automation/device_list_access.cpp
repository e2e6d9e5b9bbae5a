#include "automation/ctrl_access.h"

#include <mutex>

namespace {

// The device list as automation sees it. Each operation holds the list's lock for its
// whole look-up and read, after the caller's own lock (rules or BASIC): always in that
// order.
class DEVICE_LIST_ACCESS final : public CTRL_ACCESS {
public:
	explicit DEVICE_LIST_ACCESS(DEVICE_LIST& list) : list_(list) {}

	bool GetCtrlState(DEV_CTRL_ID& ref, int& state, double& value, bool& offline) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.FindDeviceCtrl(ref);
		if(!d) {
			// The device may be there without the control: its link state still counts.
			if(DEVICE* device = list_.FindDevice(ref))
				offline = device->Offline;
			return false;
		}
		offline = d->Offline;
		std::int64_t whole = 0;
		if(!d->GetCtrlState(ref.CtrlPos, state, whole))
			return false;
		value = d->Ctrls[static_cast<size_t>(ref.CtrlPos)].Value; // with its fraction
		return true;
	}
	bool GetCtrlTimes(DEV_CTRL_ID& ref, std::int64_t& lastUpdate, std::int64_t& lastCmd, int& duration) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.FindDeviceCtrl(ref);
		return d && !d->Offline && list_.GetCtrlTimes(ref, lastUpdate, lastCmd, duration);
	}
	bool GetCtrlType(DEV_CTRL_ID& ref, int& type) override { return list_.GetCtrlType(ref, type); }
	bool PeekCtrl(DEV_CTRL_ID& ref, int& state, double& value) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.FindDeviceCtrl(ref);
		if(!d)
			return false;
		const DEVICE_CTRL& c = d->Ctrls[static_cast<size_t>(ref.CtrlPos)];
		state = c.State;
		value = c.Value;
		return true;
	}
	bool Command(const std::string& value, DEV_CTRL_ID& ref, int source, int duration) override
	{
		return list_.Command(value, ref, source, static_cast<std::uint32_t>(std::max(duration, 0)));
	}
	bool CommandGroup(const std::string& value, const std::string& group, int source, int duration) override
	{
		return list_.CommandGroup(value, group, source, static_cast<std::uint32_t>(std::max(duration, 0)));
	}
	bool SendDirect(const std::string& value, const DEV_CTRL_ID& ref, int source) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.Get(ref.DevicePos);
		if(!d || d->ID != ref.DeviceId)
			return false;
		d->SendCommand(value, ref.CtrlPos, source, 0, -1);
		return true;
	}
	bool FindFirstInGroup(const std::string& group, DEV_CTRL_ID& ref) override
	{
		std::lock_guard guard(list_.Lock());
		int devicePos = 0, ctrlPos = 0;
		DEVICE* d = list_.FindNextInGroup(group, devicePos, ctrlPos);
		if(!d)
			return false;
		ref = {d->ID, devicePos, d->Ctrls[static_cast<size_t>(ctrlPos)].ID, ctrlPos};
		return true;
	}
	bool FindByName(const std::string& name, DEV_CTRL_ID& ref) override
	{
		return list_.FindByName(name, &ref) != nullptr;
	}
	bool FindCtrlByName(const std::string& name, DEV_CTRL_ID& ref) override
	{
		return list_.FindCtrlByName(name, &ref) != nullptr;
	}
	int GetDeviceCount() override { return list_.GetCount(); }
	bool GetDeviceAt(int position, DEV_CTRL_ID& ref) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.Get(position);
		if(!d)
			return false;
		ref.DeviceId = d->ID;
		ref.DevicePos = position;
		return true;
	}
	int GetCtrlCount(DEV_CTRL_ID& ref) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.FindDevice(ref);
		return d ? static_cast<int>(d->Ctrls.size()) : 0;
	}
	bool GetCtrlAt(int position, DEV_CTRL_ID& ref) override
	{
		std::lock_guard guard(list_.Lock());
		DEVICE* d = list_.FindDevice(ref);
		if(!d || position < 0 || position >= static_cast<int>(d->Ctrls.size()))
			return false;
		ref.CtrlId = d->Ctrls[static_cast<size_t>(position)].ID;
		ref.CtrlPos = position;
		return true;
	}

private:
	DEVICE_LIST& list_;
};

} // namespace

CTRL_ACCESS& DeviceListAccess()
{
	static DEVICE_LIST_ACCESS access(DeviceList);
	return access;
}
