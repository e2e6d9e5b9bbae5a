#pragma once

// What the script runner needs from the application around it: timers, the clock, input
// injection into the main window, processes and the end of the program. The GUI runner
// implements it with Qt; the tests with a recording fake.

#include <cstdint>
#include <string>

// kLimitTimer bounds how long one line may wait before the run gives up on it.
enum TESTER_TIMER {
	kStepTimer,
	kWatchdogTimer,
	kConditionTimer,
	kReturnTimer,
	kAwaitTimer,
	kExitTimer,
	kLimitTimer,
	kTimerCount
};

// Key codes as the scripts and the recorder know them: a character is its code, a virtual
// key 0x200000 plus its Windows virtual-key code; modifiers and the release are added bits.
constexpr uint32_t kKeyVirtual = 0x200000;
constexpr uint32_t kKeyCtrl = 0x400000;
constexpr uint32_t kKeyShift = 0x800000;
constexpr uint32_t kKeyAlt = 0x1000000;
constexpr uint32_t kKeyUp = 0x4000000;
constexpr uint32_t kKeyCtrlItself = 0x20ffe3;
constexpr uint32_t kKeyAltItself = 0x20ffe9;

// Mouse event codes of the recorder: the pointer's position report and the left release.
constexpr int kMouseMove = 0x30;
constexpr int kMouseLeftUp = 0x91;

class TESTER_HOST {
public:
	virtual ~TESTER_HOST() = default;
	// One pending expiry per timer: arming again replaces it; `repeat` re-arms after each.
	virtual void Arm(TESTER_TIMER timer, int ms, bool repeat) = 0;
	virtual void Cancel(TESTER_TIMER timer) = 0;
	virtual int64_t ClockMs() = 0;
	// Ends the event loop with `code` (the orderly exit).
	virtual void Exit(int code) = 0;
	// Ends the process at once with `code` (a script error).
	virtual void Abort(int code) = 0;
	virtual void FocusMainWindow() = 0;
	// Starts `commandLine` without waiting; its process id, 0 when it did not start.
	virtual int64_t StartProcess(const std::string& commandLine) = 0;
	// Injects one key event into the control with the keyboard focus.
	virtual void InjectKey(uint32_t code) = 0;
	// Clicks the left button at (x, y) of the main window's coordinates.
	virtual void InjectClick(int x, int y) = 0;
};
