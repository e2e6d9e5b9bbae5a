/*
 * Resolves what a control is and which ids carry its value, from the user's settings, the class
 * table and what a payload taught. Cfg.Type drives most of it: it indexes the table for the name
 * and ids, and picks a bit in the class masks for the input, output and binary tests. A configured
 * id wins over the class, and the class over a learned id. The rest stores the control as JSON,
 * builds its display name and sets its poll countdown.
 */
#include "devices/device_ctrl.h"

#include "base/shell.h"
#include "coap/ipso_name.h"

// Row order is part of the stored format, since Cfg.Type holds the index; the flags here must also
// agree with the bit masks in the header.
const CTRL_CLASS CtrlClasses[kCtrlClassCount] = {
    {"unknown", 0, 0, true, true, false},
    {"binary input", 3200, 5500, true, false, true},
    {"analog input", 3202, 5600, true, false, false},
    {"output", 3201, 5550, false, true, true},
    {"relay", 3201, 5550, false, true, true},
    {"level output", 3203, 5548, false, true, false},
    {"range input", 3202, 5600, true, false, false},
    {"range output", 3203, 5548, false, true, false},
    {"counter", 3318, 5541, true, false, false},
    {"light", 3311, 5850, false, true, true},
    {"dimmer", 3311, 5851, false, true, false},
    {"switch", 3342, 5850, true, false, true},
    {"voltage meter", 3316, 5600, true, false, false},
    {"current meter", 3317, 5600, true, false, false},
    {"power meter", 3328, 5600, true, false, false},
    {"frequency meter", 3318, 5534, true, false, false},
    {"temperature sensor", 3303, 5700, true, false, false},
    {"humidity sensor", 3304, 5700, true, false, false},
    {"PIR detector", 3302, 5850, true, false, true},
    {"fire alarm", 503, 5850, true, false, true},
    {"CO detector", 502, 5700, true, false, false},
};

namespace {

// The range test comes first because shifting by a negative count is undefined. Type 4 with
// kOutputClasses: 1721 >> 4 is 107, which is odd, so a relay is an output.
bool InSet(std::int32_t type, std::uint32_t mask)
{
	return type >= 0 && type < kCtrlClassCount && (mask >> type & 1) != 0;
}

// Class 0 is left out because its ids are 0 and would hide the learned ones.
bool KnownClass(std::int32_t type)
{
	return type >= 1 && type < kCtrlClassCount;
}

} // namespace

void CTRL_CFG::Jsonize(JsonIO& io)
{
	io("Name", Name)("Node", Node)("Discription", Discription)("UpdatePeriod", UpdatePeriod)("Type", Type)(
	    "Units", Units)("UpperLevel", UpperLevel)("LowerLevel", LowerLevel)("Hysteresis", Hysteresis)(
	    "ReportAlarm", ReportAlarm)("StoreData", StoreData)("Inverse", Inverse)("Class", Class)("ObjId", ObjId)(
	    "ObjTypeId", ObjTypeId)("ResTypeId", ResTypeId);
}

void DEVICE_CTRL::Jsonize(JsonIO& io)
{
	io("ID", ID)("Cfg", Cfg)("LastCmdDuration", LastCmdDuration)("LastCmdLevel", LastCmdLevel)(
	    "LastUseRawCmd", LastUseRawCmd)("LastRawCmdFmtType", LastRawCmdFmtType)("LastRawCmd", LastRawCmd)("Averages",
	                                                                                                      Averages);
}

std::string DEVICE_CTRL::GetName(bool useIpso) const
{
	std::string name = Cfg.Name;
	if(!GetShowDevCtrlNode() && !name.empty())
		return name;
	if(!name.empty())
		name += " ";
	return name + "<" + (useIpso ? ReplaceIpsoIds(Cfg.Node) : Cfg.Node) + ">";
}

std::string DEVICE_CTRL::GetClassName() const
{
	return Cfg.Type >= 0 && Cfg.Type < kCtrlClassCount ? CtrlClasses[Cfg.Type].Name : "";
}

bool DEVICE_CTRL::IsOutput() const
{
	return InSet(Cfg.Type, kOutputClasses);
}
bool DEVICE_CTRL::IsInput() const
{
	return InSet(Cfg.Type, kInputClasses);
}
bool DEVICE_CTRL::IsBinary() const
{
	return InSet(Cfg.Type, kBinaryClasses);
}

std::int32_t DEVICE_CTRL::GetObjTypeId() const
{
	if(Cfg.ObjTypeId != 0)
		return Cfg.ObjTypeId;
	return KnownClass(Cfg.Type) ? CtrlClasses[Cfg.Type].ObjectId : LearnedObjId;
}

std::int32_t DEVICE_CTRL::GetResTypeId() const
{
	if(Cfg.ResTypeId != 0)
		return Cfg.ResTypeId;
	return KnownClass(Cfg.Type) ? CtrlClasses[Cfg.Type].ResourceId : LearnedResId;
}

const std::string& DEVICE_CTRL::GetObjIdText() const
{
	// The reference points into this control, so it must not outlive it.
	return Cfg.ObjId.empty() ? LearnedName : Cfg.ObjId;
}

void DEVICE_CTRL::SetPollCountdown(std::int32_t seconds)
{
	// With the automatic period, 300 gives 65, 60 gives 55, and 6 or less gives 1.
	std::int32_t period = Cfg.UpdatePeriod == -1 ? 65 : Cfg.UpdatePeriod;
	if(seconds >= period)
		StatusCountdown = period;
	else if(seconds < 6)
		StatusCountdown = 1;
	else
		StatusCountdown = seconds - 5;
}
