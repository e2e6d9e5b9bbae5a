#pragma once

// The packet counters of one device as its counts window shows them: requests sent,
// messages received, requests resent. They are not stored in the configuration.

#include "devices/device.h"

struct DEVICE_COUNTS {
	int Sent = 0, Received = 0, Resent = 0;
};

inline DEVICE_COUNTS CountsOf(const DEVICE& device)
{
	return {device.SentCnt, device.RecvCnt, device.ResentCnt};
}

// ClearCounts sets the three counters to 0; the device counts on from there.
inline void ClearCounts(DEVICE& device)
{
	device.SentCnt = device.RecvCnt = device.ResentCnt = 0;
}
