// Commands to one control (a confirmable PUT of the value in the control's format), their
// timed restores, and manual queries.

#include <algorithm>
#include <limits>

#include "base/format.h"
#include "base/shell.h"
#include "devices/command_payload.h"
#include "devices/device.h"

namespace {

const char* SourceText(int source)
{
	switch(source) {
	case kCmdManual:
	case kCmdRaw: return "Manual";
	case kCmdRule: return "Rule";
	case kCmdProgram: return "Program";
	default: return "";
	}
}

// The value that undoes a timed command; empty when it has none.
std::string OppositeOf(const std::string& value)
{
	std::string v;
	for(char c : value)
		v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if(v == "on")
		return "off";
	if(v == "off")
		return "on";
	if(v == "1")
		return "0";
	if(v == "0")
		return "1";
	return {};
}

} // namespace

void DEVICE::SendCommand(const std::string& value, int index, int source, std::uint32_t duration, int format)
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return;
	DEVICE_CTRL& ctrl = Ctrls[static_cast<size_t>(index)];
	int f = format < 0 ? ctrl.RxFormat : format;
	COAP_MSG msg = NewMsg(kCoapPut, ctrl.Cfg.Node, f);
	msg.Payload = source == kCmdRaw ? value : CommandPayload(value, f, ctrl);
	SendRequest(msg, kReqCommand, index);
	if(source == kCmdManual)
		LastRespCode = 0;

	bool timed = duration != 0 && duration != std::numeric_limits<std::uint32_t>::max();
	if(!timed)
		CancelRestore(ctrl.ID); // the newer command stands; an older restore would undo it
	else if(std::string opposite = OppositeOf(value); !opposite.empty()) {
		CancelRestore(ctrl.ID);
		restores_.push_back(
		    {ctrl.ID, clock_.MonotonicMs() + static_cast<std::int64_t>(duration) * 1000, opposite, source, f});
	}

	if(Cfg.LoggingLevel >= (source == kCmdManual ? 1 : 2)) {
		std::string line = Format("%s control command %s sent to %s %s", SourceText(source), value, GetName(),
		                          ctrl.GetName(Cfg.UseIpso));
		if(timed)
			line += Format(" restore due in %d seconds", static_cast<long long>(duration));
		Log(GetName(), "Command", line);
	}
	ctrl.LastCmdTime = clock_.UnixNow();
	ctrl.CmdDuration = static_cast<int>(std::min<std::uint32_t>(duration, std::numeric_limits<int>::max()));
}

void DEVICE::CancelRestore(int ctrlId)
{
	std::erase_if(restores_, [&](const RESTORE& r) { return r.CtrlId == ctrlId; });
}

bool DEVICE::HasRestore(int ctrlId) const
{
	return std::any_of(restores_.begin(), restores_.end(), [&](const RESTORE& r) { return r.CtrlId == ctrlId; });
}

void DEVICE::RunRestores()
{
	std::int64_t now = clock_.MonotonicMs();
	for(size_t i = 0; i < restores_.size();) {
		if(restores_[i].DueMs > now) {
			i++;
			continue;
		}
		RESTORE r = restores_[i];
		restores_.erase(restores_.begin() + static_cast<std::ptrdiff_t>(i));
		// By ID: a control removed meanwhile gets nothing, and no other control gets its value.
		int index = CtrlIndexOf(r.CtrlId);
		if(index >= 0)
			SendCommand(r.Value, index, r.Source, 0, r.Format);
		i = 0;
	}
}

void DEVICE::Query(const std::string& path, const std::string& query)
{
	COAP_MSG msg = NewMsg(kCoapGet, path);
	msg.UriQuery = query;
	if(Cfg.LoggingLevel >= 2)
		Log(GetName(), "Command",
		    Format("Manual query request command %s to %s", path + " \"" + query + "\"", GetName()));
	SendRequest(msg, kReqQuery, -1);
}
