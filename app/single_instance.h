#pragma once

// One running copy per user: a lock file named after the application title in
// $XDG_RUNTIME_DIR (else the temporary folder). A lock left by a copy that crashed or was
// killed belongs to a process that no longer exists and does not block. A test run (its own
// configuration folder) locks per folder, so test runs in different folders run side by side.

#include <QString>
#include <memory>

class QLockFile;

class SINGLE_INSTANCE {
public:
	explicit SINGLE_INSTANCE(const QString& title, const QString& cfgFolder = {});
	~SINGLE_INSTANCE();

	// True when this process now holds the lock; false while another copy runs.
	bool TryLock();

private:
	std::unique_ptr<QLockFile> lock_;
};
