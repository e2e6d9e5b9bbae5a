/*
 * Executes compiled BASIC programs in slices over flat tables of variables, temporaries and
 * constants, which operands address by kind and index. Load compiles the text and sizes the
 * tables; Run then hands instructions to Execute until the budget is used, the program sleeps or
 * pc_ leaves the program. Run adds 1 to pc_ after an instruction, so jumps store their target
 * minus one. PRINT and MID span consecutive instructions and move pc_ over the extra ones
 * themselves.
 */
#include "automation/basic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "automation/basic_compiler.h"
#include "base/shell.h"

BASIC Basic;

std::int32_t BasicInt32(double v)
{
	// The range test is negated so that NaN, which fails both comparisons, takes this path too.
	// The lower bound is one below INT32_MIN because the cast drops the fraction: -2147483648.5
	// still gives -2147483648.
	if(!(v > -2147483649.0 && v < 2147483648.0))
		return INT32_MIN;
	return static_cast<std::int32_t>(v);
}

std::int32_t BasicLow32(double v)
{
	// The bound lies below 2^63, about 9.223e18, so the 64-bit cast is defined; NaN and larger
	// values give 0. 4294967297 gives 1 and 4294967295 gives -1.
	if(!(std::fabs(v) < 9.2e18))
		return 0;
	return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
}

BASIC::BASIC() : BASIC(SystemClock(), DeviceListAccess()) {}

BASIC::BASIC(CLOCK& clock, CTRL_ACCESS& devices) : clock_(clock), devices_(devices)
{
	Clear();
}

void BASIC::Clear()
{
	pc_ = 0;
	depth_ = 0;
	secondOfDay_ = 0;
	sleeping_ = 0;
	for(auto* v : {&numVars_, &numTemps_, &numConsts_})
		v->clear();
	for(auto* v : {&strVars_, &strTemps_, &strConsts_, &numNames_, &strNames_})
		v->clear();
	gosub_.clear();
	nameCache_.clear();
	for_.clear();
	program_.clear();
}

bool BASIC::Load(const std::string& program, std::string& error)
{
	std::lock_guard guard(lock_);
	// Clearing first means that a failed compile leaves the runtime empty instead of with the old
	// program.
	Clear();
	BASIC_IMAGE image;
	if(!BasicCompile(program, image, error))
		return false;
	program_ = std::move(image.Program);
	// The value tables take their sizes from the name lists, so this must come before those lists
	// are moved out below.
	numVars_.assign(image.NumVarNames.size(), 0.0);
	strVars_.assign(image.StrVarNames.size(), std::string());
	numConsts_ = std::move(image.NumConsts);
	strConsts_ = std::move(image.StrConsts);
	nameCache_.assign(strConsts_.size(), DEV_CTRL_ID{});
	numTemps_.assign(image.NumTemps, 0.0);
	strTemps_.assign(image.StrTemps, std::string());
	numNames_ = std::move(image.NumVarNames);
	strNames_ = std::move(image.StrVarNames);
	loadMs_ = clock_.MonotonicMs();
	error.clear();
	return true;
}

void BASIC::SecondTick(const LOCAL_TIME& now)
{
	secondOfDay_ = static_cast<std::uint32_t>(now.SecondOfDay());
}

bool BASIC::GetNumber(const std::string& name, double& value) const
{
	for(size_t i = 0; i < numNames_.size(); i++) {
		if(numNames_[i].size() == name.size() &&
		   std::equal(name.begin(), name.end(), numNames_[i].begin(), [](char a, char b) {
			   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
		   })) {
			value = numVars_[i];
			return true;
		}
	}
	return false;
}

bool BASIC::GetOperand(const BASIC_OPERAND& op, double* number, std::string* text) const
{
	if(number)
		*number = 0;
	auto read = [](const auto& table, std::int32_t i, auto* out) {
		if(!out || i < 0 || static_cast<size_t>(i) >= table.size())
			return false;
		*out = table[i];
		return true;
	};
	switch(op.Kind) {
	case BK_NUM_VAR: return read(numVars_, op.Value, number);
	case BK_NUM_TEMP: return read(numTemps_, op.Value, number);
	case BK_NUM_CONST: return read(numConsts_, op.Value, number);
	case BK_IMMEDIATE:
		if(!number)
			return false;
		*number = static_cast<std::uint32_t>(op.Value);
		return true;
	case BK_STR_VAR: return read(strVars_, op.Value, text);
	case BK_STR_TEMP: return read(strTemps_, op.Value, text);
	case BK_STR_CONST: return read(strConsts_, op.Value, text);
	default: return false;
	}
}

void BASIC::SetOperand(const BASIC_OPERAND& op, double number, const std::string& text)
{
	auto write = [](auto& table, std::int32_t i, const auto& value) {
		if(i >= 0 && static_cast<size_t>(i) < table.size())
			table[i] = value;
	};
	switch(op.Kind) {
	case BK_NUM_VAR: write(numVars_, op.Value, number); break;
	case BK_NUM_TEMP: write(numTemps_, op.Value, number); break;
	case BK_STR_VAR: write(strVars_, op.Value, text); break;
	case BK_STR_TEMP: write(strTemps_, op.Value, text); break;
	default: break; // constants are never written
	}
}

bool BASIC::ReadNumber(const BASIC_OPERAND& op, double& value) const
{
	return op.IsNumber() && GetOperand(op, &value, nullptr);
}

bool BASIC::ReadText(const BASIC_OPERAND& op, std::string& value) const
{
	return op.IsString() && GetOperand(op, nullptr, &value);
}

bool BASIC::IsNumericDest(const BASIC_OPERAND& op)
{
	return op.Kind == BK_NUM_VAR || op.Kind == BK_NUM_TEMP;
}

void BASIC::Run()
{
	// Waking is polled: the first slice at or after wakeAt_ clears the flag and goes on executing
	// at once.
	if(sleeping_ != 0) {
		if(clock_.MonotonicMs() < wakeAt_)
			return;
		sleeping_ = 0;
	}
	std::lock_guard guard(lock_);
	timeRead_ = false;
	const std::int32_t n = static_cast<std::int32_t>(program_.size());
	if(n == 0)
		return;
	// Reached after END, or when the program passed its end just as its budget ran out; this slice
	// then only rewinds. Three straight instructions use a budget of 3 and leave pc_ at 3, so the
	// next slice executes nothing.
	if(pc_ < 0 || pc_ >= n) {
		pc_ = 0;
		return;
	}
	for(std::int32_t budget = n;;) {
		if(Execute(program_[pc_]))
			return;
		budget--;
		pc_++;
		if(budget == 0)
			return;
		if(pc_ < 0 || pc_ >= n) {
			pc_ = 0;
			return;
		}
	}
}

const LOCAL_TIME& BASIC::SliceTime()
{
	// One reading serves the whole slice, so TimeHour and TimeMin cannot mix the 10 of 10:59 with
	// the 0 of 11:00.
	if(!timeRead_) {
		sliceTime_ = clock_.LocalNow();
		timeRead_ = true;
	}
	return sliceTime_;
}

// Seconds since the program was loaded, on the monotonic clock: the scale of SetTimer
// and TimedOut, which a clock change or midnight cannot disturb.
std::uint32_t BASIC::TimerSeconds() const
{
	return static_cast<std::uint32_t>((clock_.MonotonicMs() - loadMs_) / 1000);
}

// False makes BOP_IF jump. Operands of mixed or unreadable kinds, an unknown code and an ordering
// of two strings all count as true, so the program goes on with the next instruction.
bool BASIC::Compare(const BASIC_INSTRUCTION& ins) const
{
	double a = 0, b = 0;
	if(ReadNumber(ins.A, a) && ReadNumber(ins.B, b)) {
		switch(ins.C.Value) {
		case BC_EQ: return a == b;
		case BC_NE: return !(a == b);
		case BC_GT: return a > b;
		case BC_LT: return a < b;
		case BC_GE: return a >= b;
		case BC_LE: return a <= b;
		default: return true;
		}
	}
	std::string sa, sb;
	if((ins.C.Value == BC_EQ || ins.C.Value == BC_NE) && ReadText(ins.A, sa) && ReadText(ins.B, sb))
		return (sa == sb) == (ins.C.Value == BC_EQ);
	return true;
}

// One case per opcode of the instruction set, so the switch reads as the machine's table;
// it stays whole on purpose. Every case longer than a few lines is a function of its own
// (For, Print, Mid, Device).
bool BASIC::Execute(const BASIC_INSTRUCTION& ins)
{
	double a = 0, b = 0;
	switch(ins.Opcode) {
	case BOP_END: pc_ = -1; return true;
	case BOP_GOTO: pc_ = ins.Target - 1; break;
	case BOP_ASSIGN: {
		if(ins.C.IsConstant())
			break;
		std::string text;
		// A text source leaves a at 0 and a numeric source leaves text empty, so assigning across
		// kinds writes 0 or an empty string.
		if(GetOperand(ins.B, &a, &text))
			SetOperand(ins.C, a, text);
		break;
	}
	case BOP_IF:
		if(!Compare(ins))
			pc_ = ins.Target - 1;
		break;
	case BOP_FOR: For(ins); break;
	case BOP_NEXT: Next(ins); break;
	case BOP_GOSUB: Gosub(ins); break;
	case BOP_RETURN: Return(ins); break;
	case BOP_ADD:
	case BOP_SUB:
	case BOP_MUL:
	case BOP_DIV:
		if(IsNumericDest(ins.C) && ReadNumber(ins.A, a) && ReadNumber(ins.B, b)) {
			double r = ins.Opcode == BOP_ADD   ? a + b
			           : ins.Opcode == BOP_SUB ? a - b
			           : ins.Opcode == BOP_MUL ? a * b
			                                   : a / b;
			SetOperand(ins.C, r, {});
		}
		break;
	case BOP_PRINT: Print(ins); break;
	case BOP_PRINT_ITEM: break;
	case BOP_MID: Mid(ins); break;
	case BOP_LEN: {
		std::string text;
		if(IsNumericDest(ins.C) && ReadText(ins.A, text))
			SetOperand(ins.C, static_cast<double>(std::strlen(text.c_str())), {});
		break;
	}
	case BOP_SLEEP: {
		if(ins.A.Kind == BK_IMMEDIATE || !ReadNumber(ins.A, a))
			break;
		std::int32_t ms = BasicLow32(a);
		if(ms <= 0) // a zero or negative Sleep does not sleep and leaves nothing pending
			break;
		sleeping_ = ms;
		wakeAt_ = clock_.MonotonicMs() + ms;
		// Returning true skips Run's own increment; without this one the program would meet the
		// same Sleep again on waking.
		pc_++;
		return true;
	}
	case BOP_SET_TIMER:
		// The elapsed seconds are added in wrapping 32-bit arithmetic: SetTimer of 30 at second
		// 100 gives 130, and TimedOut of 130 gives 1 from second 130 on.
		if(IsNumericDest(ins.C) && ReadNumber(ins.A, a))
			SetOperand(ins.C, static_cast<std::uint32_t>(BasicLow32(a)) + TimerSeconds(), {});
		break;
	case BOP_TIMED_OUT:
		if(IsNumericDest(ins.C) && ReadNumber(ins.A, a))
			SetOperand(ins.C, TimerSeconds() >= static_cast<std::uint32_t>(BasicLow32(a)) ? 1 : 0, {});
		break;
	case BOP_TIME_HOUR:
	case BOP_TIME_MIN:
	case BOP_TIME_SEC:
	case BOP_TIME_DAY: {
		if(!IsNumericDest(ins.C))
			break;
		const LOCAL_TIME& t = SliceTime();
		int v = ins.Opcode == BOP_TIME_HOUR  ? t.hour
		        : ins.Opcode == BOP_TIME_MIN ? t.minute
		        : ins.Opcode == BOP_TIME_SEC ? t.second
		                                     : (t.weekday == 0 ? 7 : t.weekday);
		SetOperand(ins.C, v, {});
		break;
	}
	default:
		if(ins.Opcode >= BOP_IS_ACTIVE && ins.Opcode <= BOP_DEV_CTRL_TYPE)
			Device(ins);
		break;
	}
	return false;
}

void BASIC::Print(const BASIC_INSTRUCTION& ins)
{
	std::string line;
	auto append = [&](const BASIC_OPERAND& op) {
		double number = 0;
		std::string text;
		if(op.IsString() ? ReadText(op, text) : ReadNumber(op, number))
			line += op.IsString() ? text : NumberText(number);
	};
	append(ins.A);
	// Taking the items here charges the whole line to the budget as one instruction and leaves pc_
	// on the last item for Run to step past.
	while(pc_ + 1 < static_cast<std::int32_t>(program_.size()) && program_[pc_ + 1].Opcode == BOP_PRINT_ITEM)
		append(program_[++pc_].A);
	Log("BASIC program", "Notice", line);
}

// Uses two instructions: the first holds the source, the 1-based start and the destination, the
// second the count. "HELLO" with start 2 and count 3 gives "ELL"; a count past the end takes the
// rest. After an early return above the second read, Run executes the second instruction next, and
// its numeric A fails ReadText, so nothing is written.
void BASIC::Mid(const BASIC_INSTRUCTION& ins)
{
	std::string source;
	double start = 0, count = 0;
	if(!(ins.C.Kind == BK_STR_VAR || ins.C.Kind == BK_STR_TEMP) || !ReadText(ins.A, source))
		return;
	if(ins.B.Kind == BK_IMMEDIATE || !ReadNumber(ins.B, start))
		return;
	std::int32_t from = BasicInt32(start);
	if(from <= 0 || static_cast<size_t>(from) > source.size())
		return;
	std::string result = source.substr(from - 1);
	if(pc_ + 1 < static_cast<std::int32_t>(program_.size())) {
		const BASIC_INSTRUCTION& next = program_[++pc_];
		if(next.Opcode == BOP_MID && next.A.Kind != BK_IMMEDIATE && ReadNumber(next.A, count)) {
			std::int32_t n = BasicInt32(count);
			if(n < 0)
				return;
			result = source.substr(from - 1, n);
		}
	}
	SetOperand(ins.C, 0, result);
}

void BASIC::For(const BASIC_INSTRUCTION& ins)
{
	double step = 0, limit = 0;
	// A step or limit that is no number leaves the loop record as it was.
	if(ins.C.Kind != BK_NUM_VAR || ins.C.Value < 0 || !ReadNumber(ins.A, step) || !ReadNumber(ins.B, limit))
		return;
	if(static_cast<size_t>(ins.C.Value) >= for_.size())
		for_.resize(ins.C.Value + 1);
	FOR_FRAME& f = for_[ins.C.Value];
	f.set = true;
	f.forIndex = pc_;
	// The step loses its fraction, so 0.5 becomes 0. The limit stays a double because the
	// compiler's default of 4294967295 does not fit a signed 32-bit integer.
	f.step = BasicInt32(step);
	f.limit = std::trunc(limit);
}

void BASIC::Next(const BASIC_INSTRUCTION& ins)
{
	double value = 0;
	if(ins.C.Kind != BK_NUM_VAR || ins.C.Value < 0 || static_cast<size_t>(ins.C.Value) >= for_.size() ||
	   !for_[ins.C.Value].set || !ReadNumber(ins.C, value))
		return;
	const FOR_FRAME& f = for_[ins.C.Value];
	std::int64_t v = BasicInt32(value);
	std::int64_t next = v + f.step;
	// The loop goes on while the next value has not passed the limit.
	bool again = f.step > 0   ? static_cast<double>(next) <= f.limit
	             : f.step < 0 ? static_cast<double>(next) >= f.limit
	                          : static_cast<double>(v) != f.limit;
	// Resumes after the FOR instruction, whose step and limit are therefore not read again.
	if(again)
		pc_ = f.forIndex;
	SetOperand(ins.C, static_cast<double>(next), {});
}

void BASIC::Gosub(const BASIC_INSTRUCTION& ins)
{
	if(gosub_.size() <= depth_)
		gosub_.resize(depth_ + 1);
	GOSUB_FRAME& frame = gosub_[depth_];
	frame.ret = pc_ + 1;
	frame.receiver = ins.C;
	frame.numTemps = numTemps_;
	frame.strTemps = strTemps_;
	depth_++; // wraps at 256
	pc_ = ins.Target - 1;
}

void BASIC::Return(const BASIC_INSTRUCTION& ins)
{
	if(depth_ == 0) {
		// Run's increment makes this -1, which rewinds the program and ends the slice; -1 here
		// would become 0 and could carry on within the same slice.
		pc_ = -2;
		return;
	}
	depth_--;
	GOSUB_FRAME& frame = gosub_[depth_];
	double value = 0;
	// Read before the swap, since the value may sit in one of the subroutine's temporaries, and
	// stored after it, since the receiver may be one of the caller's.
	bool hasValue = ReadNumber(ins.A, value);
	numTemps_.swap(frame.numTemps);
	strTemps_.swap(frame.strTemps);
	pc_ = frame.ret - 1;
	if(hasValue)
		SetOperand(frame.receiver, value, {});
}
