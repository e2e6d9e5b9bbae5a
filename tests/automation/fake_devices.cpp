#include "tests/automation/fake_devices.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		       return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
	       });
}

} // namespace

FAKE_DEVICE& FAKE_DEVICES::AddDevice(int id, std::string name)
{
	devices.push_back({id, std::move(name), false, {}});
	return devices.back();
}

FAKE_CTRL& FAKE_DEVICES::AddCtrl(FAKE_DEVICE& device, int id, std::string name, std::string group)
{
	FAKE_CTRL c;
	c.id = id;
	c.name = std::move(name);
	c.group = std::move(group);
	device.ctrls.push_back(c);
	return device.ctrls.back();
}

FAKE_CTRL* FAKE_DEVICES::Ctrl(int deviceId, int ctrlId)
{
	DEV_CTRL_ID ref = Ref(deviceId, ctrlId);
	return Locate(ref);
}

DEV_CTRL_ID FAKE_DEVICES::Ref(int deviceId, int ctrlId)
{
	DEV_CTRL_ID ref;
	ref.DeviceId = deviceId;
	ref.CtrlId = ctrlId;
	return ref;
}

std::vector<std::string> FAKE_DEVICES::TakeValues()
{
	std::vector<std::string> values;
	for(const SENT& s : sent)
		values.push_back(s.value);
	sent.clear();
	return values;
}

FAKE_DEVICE* FAKE_DEVICES::Device(DEV_CTRL_ID& ref)
{
	if(ref.DevicePos >= 0 && ref.DevicePos < GetDeviceCount() && devices[ref.DevicePos].id == ref.DeviceId)
		return &devices[ref.DevicePos];
	for(size_t i = 0; i < devices.size(); i++)
		if(devices[i].id == ref.DeviceId) {
			ref.DevicePos = static_cast<int>(i);
			return &devices[i];
		}
	return nullptr;
}

FAKE_CTRL* FAKE_DEVICES::Locate(DEV_CTRL_ID& ref, FAKE_DEVICE** device)
{
	FAKE_DEVICE* d = Device(ref);
	if(device)
		*device = d;
	if(!d || ref.CtrlId == 0)
		return nullptr;
	auto& ctrls = d->ctrls;
	if(ref.CtrlPos >= 0 && ref.CtrlPos < static_cast<int>(ctrls.size()) && ctrls[ref.CtrlPos].id == ref.CtrlId)
		return &ctrls[ref.CtrlPos];
	for(size_t i = 0; i < ctrls.size(); i++)
		if(ctrls[i].id == ref.CtrlId) {
			ref.CtrlPos = static_cast<int>(i);
			return &ctrls[i];
		}
	return nullptr;
}

bool FAKE_DEVICES::GetCtrlState(DEV_CTRL_ID& ref, int& state, double& value, bool& offline)
{
	FAKE_DEVICE* d = nullptr;
	FAKE_CTRL* c = Locate(ref, &d);
	if(d)
		offline = d->offline;
	if(!c || d->offline || !c->current)
		return false;
	state = c->state;
	value = c->value;
	return true;
}

bool FAKE_DEVICES::GetCtrlTimes(DEV_CTRL_ID& ref, std::int64_t& lastUpdate, std::int64_t& lastCmd, int& duration)
{
	FAKE_DEVICE* d = nullptr;
	FAKE_CTRL* c = Locate(ref, &d);
	if(!c || d->offline)
		return false;
	lastUpdate = lastCmd = c->lastCmd;
	duration = c->lastDuration;
	return true;
}

bool FAKE_DEVICES::GetCtrlType(DEV_CTRL_ID& ref, int& type)
{
	FAKE_CTRL* c = Locate(ref);
	if(c)
		type = c->type;
	return c != nullptr;
}

bool FAKE_DEVICES::PeekCtrl(DEV_CTRL_ID& ref, int& state, double& value)
{
	FAKE_CTRL* c = Locate(ref);
	if(!c)
		return false;
	state = c->state;
	value = c->value;
	return true;
}

void FAKE_DEVICES::Apply(FAKE_DEVICE& device, FAKE_CTRL& ctrl, const std::string& value, int source, int duration)
{
	sent.push_back({value, device.id, ctrl.id, {}, source, duration});
	ctrl.lastCmd = clock_ ? clock_->UnixNow() : 0;
	ctrl.lastDuration = duration;
	if(!echo) {
		ctrl.current = false;
		return;
	}
	if(value == "on" || value == "1")
		ctrl.state = 1;
	else if(value == "off" || value == "0")
		ctrl.state = 0;
	double v = 0;
	if(std::from_chars(value.data(), value.data() + value.size(), v).ec == std::errc{})
		ctrl.value = v;
	else
		ctrl.value = ctrl.state;
}

bool FAKE_DEVICES::Command(const std::string& value, DEV_CTRL_ID& ref, int source, int duration)
{
	FAKE_DEVICE* d = nullptr;
	FAKE_CTRL* c = Locate(ref, &d);
	if(!c)
		return false;
	Apply(*d, *c, value, source, duration);
	return true;
}

bool FAKE_DEVICES::CommandGroup(const std::string& value, const std::string& group, int source, int duration)
{
	bool any = false;
	for(FAKE_DEVICE& d : devices)
		for(FAKE_CTRL& c : d.ctrls)
			if(c.group == group) {
				Apply(d, c, value, source, duration);
				sent.back().group = group;
				any = true;
			}
	return any;
}

bool FAKE_DEVICES::SendDirect(const std::string& value, const DEV_CTRL_ID& ref, int source)
{
	DEV_CTRL_ID copy = ref;
	return Command(value, copy, source, 0);
}

bool FAKE_DEVICES::FindFirstInGroup(const std::string& group, DEV_CTRL_ID& ref)
{
	for(size_t i = 0; i < devices.size(); i++)
		for(size_t j = 0; j < devices[i].ctrls.size(); j++)
			if(devices[i].ctrls[j].group == group) {
				ref = {devices[i].id, static_cast<int>(i), devices[i].ctrls[j].id, static_cast<int>(j)};
				return true;
			}
	return false;
}

bool FAKE_DEVICES::FindByName(const std::string& name, DEV_CTRL_ID& ref)
{
	if(ref.DevicePos >= 0 && ref.DevicePos < GetDeviceCount() && devices[ref.DevicePos].id == ref.DeviceId &&
	   SameName(devices[ref.DevicePos].name, name))
		return true;
	lookups++;
	for(int i = GetDeviceCount() - 1; i >= 0; i--)
		if(SameName(devices[i].name, name)) {
			ref.DeviceId = devices[i].id;
			ref.DevicePos = i;
			return true;
		}
	return false;
}

bool FAKE_DEVICES::FindCtrlByName(const std::string& name, DEV_CTRL_ID& ref)
{
	FAKE_CTRL* cached = Locate(ref);
	if(cached && SameName(cached->name, name))
		return true;
	lookups++;
	auto search = [&](int i) {
		auto& ctrls = devices[i].ctrls;
		for(int j = static_cast<int>(ctrls.size()) - 1; j >= 0; j--)
			if(SameName(ctrls[j].name, name)) {
				ref = {devices[i].id, i, ctrls[j].id, j};
				return true;
			}
		return false;
	};
	if(Device(ref) && search(ref.DevicePos))
		return true;
	for(int i = GetDeviceCount() - 1; i >= 0; i--)
		if(search(i))
			return true;
	return false;
}

bool FAKE_DEVICES::GetDeviceAt(int position, DEV_CTRL_ID& ref)
{
	if(position < 0 || position >= GetDeviceCount())
		return false;
	ref.DeviceId = devices[position].id;
	ref.DevicePos = position;
	return true;
}

int FAKE_DEVICES::GetCtrlCount(DEV_CTRL_ID& ref)
{
	FAKE_DEVICE* d = Device(ref);
	return d ? static_cast<int>(d->ctrls.size()) : 0;
}

bool FAKE_DEVICES::GetCtrlAt(int position, DEV_CTRL_ID& ref)
{
	FAKE_DEVICE* d = Device(ref);
	if(!d || position < 0 || position >= static_cast<int>(d->ctrls.size()))
		return false;
	ref.CtrlId = d->ctrls[position].id;
	ref.CtrlPos = position;
	return true;
}
