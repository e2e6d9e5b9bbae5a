#pragma once

// The scripted GUI test runner, created by the option "test=".

#include <cstdio>
#include <string>

class QWidget;

class TESTER {
public:
	TESTER() = default;
	~TESTER();
	TESTER(const TESTER&) = delete;
	TESTER& operator=(const TESTER&) = delete;

	// Opens the result log `logPath`; a missing script is written to it and ends the
	// process with exit code -1; otherwise the script is copied to "TestScript.txt".
	void Open(const std::string& scriptPath, const std::string& logPath);
	// Called as the last step of the main window's construction.
	void Start(QWidget* mainWindow);

	bool IsActive() const { return active_; }

private:
	std::FILE* log_ = nullptr;
	bool active_ = false;
};

extern TESTER* theTester;
