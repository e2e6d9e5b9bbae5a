#include "devices/device.h"

#include <algorithm>

#include "base/format.h"
#include "base/shell.h"
#include "coap/ipso_name.h"
#include "devices/secret_field.h"

DEVICE::DEVICE(CLOCK& clock) : Skt(clock), clock_(clock) {}

DEVICE::~DEVICE()
{
	restores_.clear();
	OnQueryResult = nullptr;
	Skt.Close();
}

void DEVICE::Jsonize(JsonIO& io)
{
	io("ID", ID)("Cfg", Cfg);
	JsonizeSecret(io, "RegPskKey", RegPskKey, RegPskKeyUnread);
	io("RegPskId", RegPskId)("Ctrls", Ctrls);
	if(io.IsLoading())
		for(auto& c : Ctrls)
			c.Averages.Roll(clock_.LocalNow());
}

std::string DEVICE::GetName() const
{
	std::string name;
	if(!Cfg.Name.empty())
		name = Cfg.Name + " ";
	if(GetShowDevIp() || name.empty())
		name += "[" + Cfg.IpAdr + "]";
	return name;
}

int DEVICE::NextCtrlId() const
{
	int id = 0;
	for(const auto& c : Ctrls)
		id = std::max(id, c.ID);
	return id + 1;
}

DEVICE_CTRL& DEVICE::AddCtrl()
{
	int id = NextCtrlId();
	DEVICE_CTRL& ctrl = Ctrls.emplace_back();
	ctrl.ID = id;
	Log(kAppLogSource, "Report",
	    Format("Created new device control entry %s for %s", ctrl.GetName(Cfg.UseIpso), GetName()));
	return ctrl;
}

void DEVICE::RemoveCtrl(int index)
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return;
	CancelRestore(Ctrls[static_cast<size_t>(index)].ID);
	Ctrls.erase(Ctrls.begin() + index);
}

int DEVICE::CtrlIndexOf(int ctrlId) const
{
	if(ctrlId <= 0)
		return -1;
	for(size_t i = 0; i < Ctrls.size(); i++)
		if(Ctrls[i].ID == ctrlId)
			return static_cast<int>(i);
	return -1;
}

DEVICE_CTRL* DEVICE::CtrlById(int ctrlId)
{
	int i = CtrlIndexOf(ctrlId);
	return i < 0 ? nullptr : &Ctrls[static_cast<size_t>(i)];
}

std::string DEVICE::GetCtrlPath(int index) const
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return {};
	const std::string& node = Ctrls[static_cast<size_t>(index)].Cfg.Node;
	return Cfg.UseIpso ? ReplaceIpsoIds(node) : node;
}

std::string DEVICE::GetResourcePath(int index) const
{
	if(index < 0 || index >= static_cast<int>(Resources.size()))
		return {};
	const std::string& path = Resources[static_cast<size_t>(index)].Path;
	return Cfg.UseIpso ? ReplaceIpsoIds(path) : path;
}

bool DEVICE::GetCtrlState(int index, int& state, std::int64_t& value) const
{
	if(Offline || index < 0 || index >= static_cast<int>(Ctrls.size()))
		return false;
	const DEVICE_CTRL& c = Ctrls[static_cast<size_t>(index)];
	// A command newer than the last value leaves the state unknown until the device
	// reports again; a time never set is older than any set one.
	if(c.LastUpdate == 0 || c.LastUpdate < c.LastCmdTime)
		return false;
	state = c.State;
	value = static_cast<std::int64_t>(c.Value);
	return true;
}

bool DEVICE::GetCtrlType(int index, int& type) const
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return false;
	type = Ctrls[static_cast<size_t>(index)].Cfg.Type;
	return true;
}

bool DEVICE::GetCtrlTimes(int index, std::int64_t& update, std::int64_t& command, int& duration) const
{
	if(Offline || index < 0 || index >= static_cast<int>(Ctrls.size()))
		return false;
	const DEVICE_CTRL& c = Ctrls[static_cast<size_t>(index)];
	update = c.LastUpdate;
	command = c.LastCmdTime;
	duration = c.CmdDuration;
	return true;
}
