#pragma once

// The scripted GUI test runner, created by the option "test=": runs the script against the
// application's own windows (SCRIPT_RUNNER), watches the texts they draw, the titles of
// their open windows and the texts of prompts answered unseen, and replays and records keys
// and clicks through Qt.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "tester/script_runner.h"

class QTimer;

class TESTER : public QObject, public TESTER_HOST {
public:
	TESTER();
	~TESTER() override;
	TESTER(const TESTER&) = delete;
	TESTER& operator=(const TESTER&) = delete;

	// Opens the result log `logPath`; a missing script, or one that is the log or the working
	// copy, is written to it and to stderr and ends the process with exit code -1; otherwise
	// the script is copied to "TestScript.txt" and the drawn texts are watched from now on.
	void Open(const std::string& scriptPath, const std::string& logPath);
	// Called as the last step of the main window's construction.
	void Start(QWidget* mainWindow);

	bool IsActive() const { return runner_.Active(); }
	// `code` as the run should end with it: a run whose checks failed never ends with 0.
	int ExitCode(int code) const { return runner_.ExitCode(code); }
	const SCRIPT_RUNNER& Runner() const { return runner_; }

	// The two ends of a run; by default the event loop's exit and the process's at once.
	std::function<void(int)> onExit, onAbort;

	void Arm(TESTER_TIMER timer, int ms, bool repeat) override;
	void Cancel(TESTER_TIMER timer) override;
	int64_t ClockMs() override;
	void Exit(int code) override;
	void Abort(int code) override;
	void FocusMainWindow() override;
	int64_t StartProcess(const std::string& commandLine) override;
	void InjectKey(uint32_t code) override;
	void InjectClick(int x, int y) override;

	static void ReportText(const QString& text);

protected:
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	void Observe(QObject* watched);
	void ObserveTitle(QObject* watched);
	void Record(QObject* watched, QEvent* event);
	bool Injected() const;

	SCRIPT_RUNNER runner_;
	std::array<QTimer*, kTimerCount> timers_{};
	QPointer<QWidget> mainWindow_;
	int injectLevel_ = -1; // the event-loop level of an injection under way; -1 when none
	ulong timestamp_ = 0;
	bool watching_ = false;
};

extern TESTER* theTester;
