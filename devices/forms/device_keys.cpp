/*
 * Turns a device and control number into a text key and back again. Keys are not compared as text:
 * the leading hexadecimal digits are read as an ID and sought in the device list, and the control
 * number is read separately. DeviceCtrlIndexFromKey builds on the plain lookup and adds the range
 * check against the device's controls.
 */
#include "devices/forms/device_keys.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "devices/device.h"
#include "devices/device_list.h"

std::string DeviceCtrlKey(const DEVICE* device, int ctrlNumber)
{
	char buf[32];
	auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(device->ID), 16);
	std::string key(buf, end);
	if(ctrlNumber > 0)
		key += ">" + std::to_string(ctrlNumber);
	return key;
}

DEVICE* DeviceCtrlFromKey(const std::string& key, int* ctrlNumber)
{
	unsigned id = 0;
	const char* begin = key.data();
	const char* end = begin + key.size();
	// Reading stops at the ">", so "1f>2" gives 31 here.
	auto [next, ec] = std::from_chars(begin, end, id, 16);
	// An ID of 0 is refused like unreadable text.
	if(ec != std::errc() || id == 0)
		return nullptr;
	DEVICE* found = nullptr;
	{
		std::lock_guard guard(DeviceList.Lock());
		for(int i = 0; i < DeviceList.GetCount() && !found; i++)
			if(static_cast<unsigned>(DeviceList.Get(i)->ID) == id)
				found = DeviceList.Get(i);
	}
	if(found && ctrlNumber) {
		*ctrlNumber = 0;
		size_t gt = key.find('>');
		if(gt != std::string::npos && gt > 0) {
			int n = 0;
			auto [p, e] = std::from_chars(key.data() + gt + 1, end, n);
			if(e == std::errc() && n > 0)
				*ctrlNumber = n;
		}
	}
	return found;
}

DEVICE* DeviceCtrlIndexFromKey(const std::string& key, int& index)
{
	index = -1;
	int number = 0;
	DEVICE* device = DeviceCtrlFromKey(key, &number);
	if(!device)
		return nullptr;
	if(number == 0) {
		// Read as 0 yet not all zeros: a number too large for an int.
		const size_t gt = key.find('>');
		if(gt != std::string::npos && gt > 0) {
			// "1f>00" has only zeros and means the device itself, while "1f>99999999999" has a
			// nonzero digit and is refused.
			const size_t digitsEnd = std::min(key.find_first_not_of("0123456789", gt + 1), key.size());
			if(key.find_first_not_of('0', gt + 1) < digitsEnd)
				return nullptr;
		}
		return device;
	}
	if(number > static_cast<int>(device->Ctrls.size()))
		return nullptr;
	index = number - 1;
	return device;
}
