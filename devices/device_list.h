#pragma once

// The process-wide list of managed devices. Rules, BASIC and the layout maps find devices
// and controls through it; the main loop starts, polls and ticks every device through it.

#include <mutex>

#include "base/json_io.h"

class DEVICE_LIST {
public:
	// Number of devices in the list.
	int GetCount() const;

	// Raised by PollAll when any device reported a change; the main loop then refreshes
	// the status list and evaluates the rules.
	bool IsChanged() const { return changed_; }

	// Starts every device (start-up step).
	void StartAll();
	// Lets every device handle what its socket received; clears the changed flag first.
	void PollAll();
	// Reply time-outs, retries, keep-alives and status polling; once a second.
	void TickAll();

	// The "Devices" array of the configuration file.
	void Jsonize(JsonIO& io);

private:
	mutable std::recursive_mutex lock_;
	Json stored_ = Json::array();
	bool changed_ = false;
};

void JsonizeValue(JsonIO& io, DEVICE_LIST& list);

extern DEVICE_LIST DeviceList;
