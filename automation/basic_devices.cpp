#include "automation/basic.h"

// The device functions of the BASIC runtime (opcodes 23 to 45). Every command carries
// the source "Program"; nothing is reported when a name or position matches nothing.

bool BASIC::FindCtrl(const BASIC_OPERAND& name, DEV_CTRL_ID& ref, bool storeCache)
{
	std::string text;
	if(!ReadText(name, text))
		return false;
	bool cached = name.Kind == BK_STR_CONST;
	if(cached)
		ref = nameCache_[name.Value];
	if(!devices_.FindCtrlByName(text, ref))
		return false;
	if(cached && storeCache)
		nameCache_[name.Value] = ref;
	return true;
}

bool BASIC::FindDevice(const BASIC_OPERAND& device, DEV_CTRL_ID& ref)
{
	std::string name;
	double number = 0;
	if(ReadText(device, name)) {
		bool cached = device.Kind == BK_STR_CONST;
		if(cached)
			ref = nameCache_[device.Value];
		if(!devices_.FindByName(name, ref))
			return false;
		if(cached) {
			nameCache_[device.Value].DeviceId = ref.DeviceId;
			nameCache_[device.Value].DevicePos = ref.DevicePos;
		}
		return true;
	}
	if(!ReadNumber(device, number))
		return false;
	std::int32_t n = BasicInt32(number);
	return n >= 1 && n <= devices_.GetDeviceCount() && devices_.GetDeviceAt(n - 1, ref);
}

bool BASIC::FindDevCtrl(const BASIC_INSTRUCTION& ins, DEV_CTRL_ID& ref)
{
	if(!FindDevice(ins.A, ref))
		return false;
	std::string name;
	double number = 0;
	bool found = false;
	if(ReadText(ins.B, name))
		found = devices_.FindCtrlByName(name, ref);
	else if(ReadNumber(ins.B, number)) {
		std::int32_t n = BasicInt32(number);
		found = n >= 1 && n <= devices_.GetCtrlCount(ref) && devices_.GetCtrlAt(n - 1, ref);
	}
	if(!found) {
		ref.CtrlId = 0;
		ref.CtrlPos = -1;
	}
	return true;
}

// SetOn / SetOff: sends when the state differs, or when the last command was timed (its
// restore would otherwise undo this one).
void BASIC::Switch(DEV_CTRL_ID& ref, bool on)
{
	int state = -1, duration = 0;
	double value = 0;
	bool offline = false;
	std::int64_t lastUpdate = 0, lastCmd = 0;
	if(!devices_.GetCtrlState(ref, state, value, offline) || !devices_.GetCtrlTimes(ref, lastUpdate, lastCmd, duration))
		return;
	bool differs = on ? state == 0 : state != 0;
	if(differs || duration != 0)
		devices_.Command(on ? "on" : "off", ref, kCmdProgram, 0);
}

// TimedOn / TimedOff: sends at once when the state differs; otherwise only when the
// running timed command would not end at the same second as the new one.
void BASIC::Timed(DEV_CTRL_ID& ref, bool on, const BASIC_OPERAND& seconds)
{
	double s = 0;
	if(!ReadNumber(seconds, s) || !(s > 0))
		return;
	std::int32_t duration = BasicLow32(s);
	int state = -1, lastDuration = 0;
	double value = 0;
	bool offline = false;
	if(!devices_.GetCtrlState(ref, state, value, offline))
		return;
	bool differs = on ? state == 0 : state != 0;
	if(!differs) {
		std::int64_t lastUpdate = 0, lastCmd = 0;
		if(!devices_.GetCtrlTimes(ref, lastUpdate, lastCmd, lastDuration) ||
		   lastCmd + lastDuration == clock_.UnixNow() + duration)
			return;
	}
	devices_.Command(on ? "on" : "off", ref, kCmdProgram, duration);
}

// One case per device opcode of the instruction set, kept as one switch on purpose: the
// cases share the control lookup and its locals, and side by side they show how a control
// named in the program and one given by device and control number are treated alike.
void BASIC::Device(const BASIC_INSTRUCTION& ins)
{
	DEV_CTRL_ID ref;
	int state = -1;
	double value = 0, number = 0;
	bool offline = false;
	std::string text;
	const bool dest = IsNumericDest(ins.C);
	switch(ins.Opcode) {
	case BOP_IS_ACTIVE:
	case BOP_IS_INACTIVE:
	case BOP_VALUE:
		if(dest && FindCtrl(ins.A, ref, true) && devices_.PeekCtrl(ref, state, value)) {
			double v = ins.Opcode == BOP_VALUE       ? value
			           : ins.Opcode == BOP_IS_ACTIVE ? (state != 0 && state != -1)
			                                         : state == 0;
			SetOperand(ins.C, v, {});
		}
		break;
	case BOP_SET_VALUE:
		if(!FindCtrl(ins.A, ref, false))
			break;
		if(ReadNumber(ins.B, number))
			text = NumberText(number);
		else if(!ReadText(ins.B, text))
			break;
		devices_.SendDirect(text, ref, kCmdProgram);
		break;
	case BOP_SET_ON:
	case BOP_SET_OFF:
		if(FindCtrl(ins.A, ref, false))
			Switch(ref, ins.Opcode == BOP_SET_ON);
		break;
	case BOP_TIMED_ON:
	case BOP_TIMED_OFF:
		if(FindCtrl(ins.A, ref, false))
			Timed(ref, ins.Opcode == BOP_TIMED_ON, ins.B);
		break;
	case BOP_SET_GRP_ON:
	case BOP_SET_GRP_OFF:
		if(ReadText(ins.A, text))
			devices_.CommandGroup(ins.Opcode == BOP_SET_GRP_ON ? "on" : "off", text, kCmdProgram, 0);
		break;
	case BOP_TIMED_GRP_ON:
	case BOP_TIMED_GRP_OFF:
		if(ReadText(ins.A, text) && ReadNumber(ins.B, number) && number > 0)
			devices_.CommandGroup(ins.Opcode == BOP_TIMED_GRP_ON ? "on" : "off", text, kCmdProgram, BasicLow32(number));
		break;
	case BOP_DEV_CNT:
		if(dest)
			SetOperand(ins.C, devices_.GetDeviceCount(), {});
		break;
	case BOP_DEV_CTRL_CNT:
		if(dest)
			SetOperand(ins.C, FindDevice(ins.A, ref) ? devices_.GetCtrlCount(ref) : 0, {});
		break;
	case BOP_IS_DEV_CTRL_ACTIVE:
	case BOP_IS_DEV_CTRL_INACTIVE:
	case BOP_DEV_CTRL_VALUE:
		if(dest && FindDevCtrl(ins, ref) && devices_.GetCtrlState(ref, state, value, offline)) {
			double v = ins.Opcode == BOP_DEV_CTRL_VALUE       ? BasicInt32(value)
			           : ins.Opcode == BOP_IS_DEV_CTRL_ACTIVE ? (state != 0 && state != -1)
			                                                  : state == 0;
			SetOperand(ins.C, v, {});
		}
		break;
	case BOP_SET_DEV_CTRL_VALUE:
		if(!FindDevCtrl(ins, ref) || !devices_.GetCtrlState(ref, state, value, offline))
			break;
		if(ReadText(ins.C, text))
			devices_.Command(text, ref, kCmdProgram, 0);
		// Compared with the value's fraction, so that a level such as 25.5 is not sent
		// again and again.
		else if(ReadNumber(ins.C, number) && number != value)
			devices_.Command(NumberText(number), ref, kCmdProgram, 0);
		break;
	case BOP_SET_DEV_CTRL_ON:
	case BOP_SET_DEV_CTRL_OFF:
		if(FindDevCtrl(ins, ref))
			Switch(ref, ins.Opcode == BOP_SET_DEV_CTRL_ON);
		break;
	case BOP_TIMED_DEV_CTRL_ON:
	case BOP_TIMED_DEV_CTRL_OFF:
		if(FindDevCtrl(ins, ref))
			Timed(ref, ins.Opcode == BOP_TIMED_DEV_CTRL_ON, ins.C);
		break;
	case BOP_DEV_CTRL_TYPE:
		if(dest && FindDevCtrl(ins, ref) && devices_.GetCtrlType(ref, state))
			SetOperand(ins.C, state, {});
		break;
	default: break;
	}
}
