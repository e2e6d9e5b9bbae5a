#pragma once

// The embedded BASIC runtime: compiles a program text and runs it in time slices. Each
// slice (one per 100 ms tick) executes at most as many instructions as the program has;
// a program that ends starts again from its first instruction.
//
// Time: the program sees local wall-clock time (TimeHour, ...); Sleep and the program's
// timers (SetTimer, TimedOut) run on the monotonic clock, so that midnight and clock
// changes neither lose nor stretch them.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "automation/basic_program.h"
#include "automation/ctrl_access.h"
#include "base/clock.h"

class BASIC {
public:
	// The application's runtime: the system clock and the device list.
	BASIC();
	BASIC(CLOCK& clock, CTRL_ACCESS& devices);

	// Load: clears the runtime (and any pending wake-up) and compiles `program`; on a
	// syntax error returns false with `error` filled and no program held.
	[[nodiscard]] bool Load(const std::string& program, std::string& error);
	// Clear: no program, every value and the GOSUB stack emptied, awake.
	void Clear();
	// Tick: runs one slice (every 100 ms).
	void Tick() { Run(); }
	// Run: one slice; does nothing while the program sleeps.
	void Run();
	// SecondTick: stores the second of the day (once a second).
	void SecondTick(const LOCAL_TIME& now);

	bool IsAsleep() const { return sleeping_ != 0; }
	int GetPc() const { return pc_; }
	const std::vector<BASIC_INSTRUCTION>& GetProgram() const { return program_; }
	// The value of a variable by its name (numeric names in any case); false when the
	// program has no such variable.
	bool GetNumber(const std::string& name, double& value) const;

	// GetOperand: reads a numeric operand into `number` (when given; set to 0 first) or a
	// string operand into `text` (when given); false when the kind is not asked for or
	// the index is outside its table.
	bool GetOperand(const BASIC_OPERAND& op, double* number, std::string* text) const;
	// SetOperand: writes a variable or temporary; constants are never written.
	void SetOperand(const BASIC_OPERAND& op, double number, const std::string& text);

private:
	struct GOSUB_FRAME {
		std::int32_t ret = 0;
		BASIC_OPERAND receiver;
		// The caller's temporaries: a subroutine called inside an expression reuses the
		// same slots, so they are put back before the caller goes on.
		std::vector<double> numTemps;
		std::vector<std::string> strTemps;
	};
	struct FOR_FRAME {
		bool set = false;
		std::int32_t forIndex = 0;
		std::int64_t step = 0;
		double limit = 0;
	};

	bool Execute(const BASIC_INSTRUCTION& ins); // true ends the slice
	void Print(const BASIC_INSTRUCTION& ins);
	void Mid(const BASIC_INSTRUCTION& ins);
	void For(const BASIC_INSTRUCTION& ins);
	void Next(const BASIC_INSTRUCTION& ins);
	void Gosub(const BASIC_INSTRUCTION& ins);
	void Return(const BASIC_INSTRUCTION& ins);
	bool Compare(const BASIC_INSTRUCTION& ins) const;
	const LOCAL_TIME& SliceTime();
	std::uint32_t TimerSeconds() const;
	bool ReadNumber(const BASIC_OPERAND& op, double& value) const;
	bool ReadText(const BASIC_OPERAND& op, std::string& value) const;
	static bool IsNumericDest(const BASIC_OPERAND& op);

	// Device functions.
	void Device(const BASIC_INSTRUCTION& ins);
	bool FindCtrl(const BASIC_OPERAND& name, DEV_CTRL_ID& ref, bool storeCache);
	bool FindDevice(const BASIC_OPERAND& device, DEV_CTRL_ID& ref);
	bool FindDevCtrl(const BASIC_INSTRUCTION& ins, DEV_CTRL_ID& ref);
	void Switch(DEV_CTRL_ID& ref, bool on);
	void Timed(DEV_CTRL_ID& ref, bool on, const BASIC_OPERAND& seconds);

	CLOCK& clock_;
	CTRL_ACCESS& devices_;
	std::recursive_mutex lock_;
	std::int32_t pc_ = 0;
	std::uint8_t depth_ = 0;
	std::vector<GOSUB_FRAME> gosub_;
	std::vector<double> numVars_, numTemps_, numConsts_;
	std::vector<std::string> strVars_, strTemps_, strConsts_;
	std::vector<DEV_CTRL_ID> nameCache_;
	std::vector<FOR_FRAME> for_;
	std::vector<std::string> numNames_, strNames_;
	std::uint32_t secondOfDay_ = 0;
	std::int32_t sleeping_ = 0;
	std::int64_t wakeAt_ = 0;
	std::int64_t loadMs_ = 0;
	bool timeRead_ = false;
	LOCAL_TIME sliceTime_;
	std::vector<BASIC_INSTRUCTION> program_;
};

extern BASIC Basic;

// The integer part of `v` as a 32-bit integer; NaN and values outside the range give
// -2147483648.
std::int32_t BasicInt32(double v);
// The low 32 bits of the integer part of `v`, as a signed number.
std::int32_t BasicLow32(double v);
