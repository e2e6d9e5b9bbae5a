#pragma once

// The list of managed devices. Rules, BASIC and the layout maps find devices and controls
// through it and command them; the main loop starts, polls and ticks every device through
// it; the configuration stores it as the "Devices" array. Every operation holds the list's
// re-entrant lock: all callers are on the GUI thread, and the lock keeps each operation
// whole against the nested message loops of modal dialogs.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <poll.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/clock.h"
#include "base/json_io.h"
#include "devices/device.h"

// A reference to one control of one device, as rules, BASIC and layouts keep it. Only the
// two IDs are stored; the positions are caches that every look-up refreshes. CtrlId 0
// stands for the device itself and matches no control.
struct DEV_CTRL_ID {
	int DeviceId = 0;
	int DevicePos = 0;
	int CtrlId = 0;
	int CtrlPos = 0;
};

class DEVICE_LIST {
public:
	explicit DEVICE_LIST(CLOCK& clock = SystemClock());
	~DEVICE_LIST();
	DEVICE_LIST(const DEVICE_LIST&) = delete;
	DEVICE_LIST& operator=(const DEVICE_LIST&) = delete;

	int GetCount() const;
	// Raised by PollAll when any device reported a change; the main loop then refreshes
	// the status list and evaluates the rules.
	bool IsChanged() const { return changed_; }

	// Starts every device, first to last (start-up step).
	void StartAll();
	// Lets every device, last to first, handle what its socket received.
	void PollAll();
	// The per-second step of every device at once, last to first. After every device that
	// sent a datagram, and every kTickSlice devices that did not, `between` runs (the main
	// loop handles the sockets that became ready), so that no answer waits behind the sends
	// of other devices.
	void TickAll(const std::function<void()>& between = {});
	// The per-second steps spread over the second: every device belongs to one of
	// kSlotsPerSecond slots of a wheel, and the devices of slot k step at k / kSlotsPerSecond
	// of every second after the wheel started, so the main loop reads answers between a few
	// sends instead of behind all of them. TickDue steps the slots that came due on the
	// list's monotonic clock (the first call starts the wheel), one after the other, with
	// `between` after each sender (as in TickAll) and between slots. A loop that was late
	// catches up: each device still steps once for every second that passed, in order, up to
	// kMaxCatchUpSeconds. Returns the milliseconds until the next slot that holds a device
	// is due, -1 when the list is empty.
	std::int64_t TickDue(const std::function<void()>& between = {});
	// True when a device reported a change since the last call (by its poll step, its
	// per-second step or its socket becoming ready); clears the flag.
	bool TakeChanged();

	// Devices a socket-ready call reads at most, and devices ticked between two readiness
	// checks.
	static constexpr int kDrainPerTurn = 64;
	static constexpr int kTickSlice = 128;
	static constexpr int kSlotsPerSecond = 5;
	static constexpr int kMaxCatchUpSeconds = 60;
	// How far ahead of the per-second pass the devices' fields are fetched.
	static constexpr size_t kPrefetchAhead = 8;

	// The "Devices" array of the configuration file.
	void Jsonize(JsonIO& io);

	// Appends a new device with a new ID: after the largest ID in the list, never one
	// given before in this run.
	DEVICE* Add();
	void AssignId(DEVICE& device);
	// Makes sure `id` is never given to a new device (rules or layouts may name it).
	void ReserveId(int id);
	// Stops and deletes a device. While the list is being polled or ticked (a dialog's
	// nested loop can run inside), the deletion waits until that pass is over.
	bool Remove(DEVICE* device);

	int IndexOf(const DEVICE* device) const;
	DEVICE* Get(int index) const;
	DEVICE* FindByIp(const std::string& ip) const;
	// The last device whose address is exactly `address`, from an index by address rather
	// than a walk over the list: the found list takes answers from anyone on the network.
	// The index reads a device's address at the first look-up after the device joined; an
	// address changed later is seen once the list has lost a device or been loaded (entries
	// of the found list keep the address they were found at).
	DEVICE* FindByAddress(const std::string& address) const;
	DEVICE* FindNextInGroup(const std::string& group, int& devicePos, int& ctrlPos) const;
	DEVICE* FindDevice(DEV_CTRL_ID& id) const;
	DEVICE* FindDeviceCtrl(DEV_CTRL_ID& id) const;
	// The device's display name and, when `ctrlName` is given, the control's; empty when
	// not found.
	std::string GetNames(DEV_CTRL_ID& id, std::string* ctrlName) const;
	// The device a datagram on a listening socket comes from: port 5683 a plain device,
	// 5684 a DTLS device, whose address equals the sender's (compared as addresses).
	// With `senderPort` the datagram must also have come from the device's CoAP port
	// (5683, 5684 with DTLS).
	DEVICE* FindByPeer(const std::string& sender, int localPort, int senderPort = 0) const;
	// The key for a client that talks to our DTLS listener: that of the DTLS device at the
	// sender's address whose session identity is `identity`; empty when there is none. The
	// listener hands what it reads to the device at the sender's address, so a key of any
	// other device would let its holder speak for this one.
	std::string PskKeyOf(std::string_view identity, const std::string& sender) const;
	DEVICE* FindByName(const std::string& name, DEV_CTRL_ID* id) const;
	DEVICE_CTRL* FindCtrlByName(const std::string& name, DEV_CTRL_ID* id) const;

	bool Command(const std::string& value, DEV_CTRL_ID& id, int source, std::uint32_t duration);
	bool CommandGroup(const std::string& value, const std::string& group, int source, std::uint32_t duration);

	bool GetCtrlState(DEV_CTRL_ID& id, int& state, std::int64_t& value, bool& offline) const;
	bool GetCtrlType(DEV_CTRL_ID& id, int& type) const;
	bool GetCtrlTimes(DEV_CTRL_ID& id, std::int64_t& update, std::int64_t& command, int& duration) const;
	void CountOffline(int& offline, int& alerted) const;

	std::recursive_mutex& Lock() const { return lock_; }

private:
	void FlushRemovals();
	// Devices left the list or took other addresses: the index is built again when needed.
	void ForgetAddresses() const;
	// The list's devices read their sockets when the main loop reports them ready, and
	// each joins a slot of the wheel.
	void Own(DEVICE& device);
	void OnReady(DEVICE& device);
	// Takes a device out of its wheel slot (a gap while a pass runs, closed afterwards).
	void Unslot(const DEVICE& device);
	// The start of slot number `n` counted from the wheel's start.
	std::int64_t SlotDue(std::int64_t n) const;
	void TickSlot(int slot, const std::function<void()>& between);
	// One device's per-second step within a pass; true when `between` is due after it.
	bool Step(DEVICE& device, int& quiet);

	CLOCK& clock_;
	mutable std::recursive_mutex lock_;
	std::vector<std::unique_ptr<DEVICE>> items_;
	std::vector<DEVICE*> removals_;
	std::vector<std::vector<DEVICE*>> slots_ = std::vector<std::vector<DEVICE*>>(kSlotsPerSecond);
	int nextSlot_ = 0; // slot of the next device to join
	bool wheelStarted_ = false;
	bool inWheel_ = false;
	bool gaps_ = false;             // a slot holds the gap of a device that left during a pass
	std::int64_t wheelStartMs_ = 0; // when slot 0 of the first second was due
	std::int64_t slotsDone_ = 0;    // slots stepped since then
	std::vector<pollfd> pollfds_;
	int busy_ = 0;
	bool changed_ = false;
	int nextId_ = 0;
	// FindByAddress's index of items_[0, indexed_): the last device at each address.
	mutable std::unordered_map<std::string, DEVICE*> byAddress_;
	mutable size_t indexed_ = 0;
	int reservedAbove_ = 0; // IDs below it may be named by rules or layouts
};

void JsonizeValue(JsonIO& io, DEVICE_LIST& list);

extern DEVICE_LIST DeviceList;
