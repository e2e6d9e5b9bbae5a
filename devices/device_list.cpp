#include "devices/device_list.h"

#include <cstdint>

#include <algorithm>

#include <poll.h>

#include "net/poll_set.h"
#include "net/sock_addr.h"

DEVICE_LIST DeviceList;

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
	return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
		return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
	});
}

// Counts a pass over the devices, during which removals wait.
struct BUSY {
	int& n;
	explicit BUSY(int& count) : n(count) { n++; }
	~BUSY() { n--; }
};

} // namespace

DEVICE_LIST::DEVICE_LIST(CLOCK& clock) : clock_(clock)
{
	// The devices' sockets leave the poll set when they close, also when the global list
	// is destroyed at exit: the set must be made first so that it is destroyed after.
	ThePollSet();
}

DEVICE_LIST::~DEVICE_LIST() = default;

int DEVICE_LIST::GetCount() const
{
	std::lock_guard guard(lock_);
	return static_cast<int>(items_.size());
}

void DEVICE_LIST::StartAll()
{
	std::lock_guard guard(lock_);
	{
		BUSY busy(busy_);
		for(size_t i = 0; i < items_.size(); i++)
			items_[i]->Start();
	}
	FlushRemovals();
}

void DEVICE_LIST::PollAll()
{
	std::lock_guard guard(lock_);
	changed_ = false;
	{
		BUSY busy(busy_);
		// One poll(2) over every open socket tells which devices have a datagram, so a pass
		// over a thousand quiet devices costs one system call, not a thousand reads.
		// (The vector is borrowed, so that a nested pass makes its own.)
		std::vector<pollfd> fds;
		fds.swap(pollfds_);
		fds.clear();
		for(auto& d : items_)
			fds.push_back({d->Skt.Handle, POLLIN, 0});
		if(!fds.empty() && poll(fds.data(), fds.size(), 0) < 0)
			for(auto& p : fds)
				p.revents = POLLIN; // cannot tell: read them all
		for(size_t i = std::min(items_.size(), fds.size()); i-- > 0;) {
			DEVICE& d = *items_[i];
			if(fds[i].revents || d.Skt.RecvBackoff > 0)
				d.Poll();
			if(d.Changed) {
				d.Changed = false;
				changed_ = true;
			}
		}
		pollfds_.swap(fds);
	}
	FlushRemovals();
}

bool DEVICE_LIST::Step(DEVICE& d, int& quiet)
{
	const int sends = d.SentCnt + d.ResentCnt;
	d.Tick();
	if(d.Changed) {
		d.Changed = false;
		changed_ = true;
	}
	// A datagram that went out is followed by a readiness check, so an answer waits behind
	// one send, not behind a slice of them.
	if(d.SentCnt + d.ResentCnt != sends || ++quiet == kTickSlice) {
		quiet = 0;
		return true;
	}
	return false;
}

void DEVICE_LIST::TickAll(const std::function<void()>& between)
{
	std::lock_guard guard(lock_);
	{
		BUSY busy(busy_);
		int quiet = 0;
		// Removals wait until the pass is over, but a nested load may shorten the list.
		for(size_t i = items_.size(); i-- > 0;) {
			if(i >= items_.size())
				continue;
			// Ten thousand devices do not fit in the caches: what the devices a little
			// further down the pass will read is asked for now, so that their reads overlap.
			if(i >= kPrefetchAhead)
				items_[i - kPrefetchAhead]->PrefetchTick();
			if(i >= kPrefetchAhead / 2)
				items_[i - kPrefetchAhead / 2]->PrefetchCtrls();
			if(Step(*items_[i], quiet) && between && i > 0)
				between();
		}
	}
	FlushRemovals();
}

// Five slots a second: each slot costs the main loop a wake-up of its own and a walk over
// devices no longer in the caches, so more slots cost idle time (a timed wake-up alone is
// tens of microseconds on a virtual machine), while fewer would put more sends between two
// quiet spells. The sends of a slot are still separated by readiness checks.
std::int64_t DEVICE_LIST::SlotDue(std::int64_t n) const
{
	return wheelStartMs_ + n / kSlotsPerSecond * 1000 + n % kSlotsPerSecond * 1000 / kSlotsPerSecond;
}

void DEVICE_LIST::TickSlot(int slot, const std::function<void()>& between)
{
	std::vector<DEVICE*>& devices = slots_[static_cast<size_t>(slot)];
	int quiet = 0;
	// Last to first as in TickAll. Devices that join during the pass are appended behind
	// the walk and step from the next second on; those that leave leave a gap.
	for(size_t i = devices.size(); i-- > 0;) {
		if(i >= kPrefetchAhead && devices[i - kPrefetchAhead])
			devices[i - kPrefetchAhead]->PrefetchTick();
		if(i >= kPrefetchAhead / 2 && devices[i - kPrefetchAhead / 2])
			devices[i - kPrefetchAhead / 2]->PrefetchCtrls();
		if(DEVICE* d = devices[i]; d && Step(*d, quiet) && between && i > 0)
			between();
	}
}

std::int64_t DEVICE_LIST::TickDue(const std::function<void()>& between)
{
	std::lock_guard guard(lock_);
	const std::int64_t nowMs = clock_.MonotonicMs();
	// An empty list keeps no time: devices that join later start a wheel of their own
	// rather than catch up on seconds in which there was nothing to step.
	if(items_.empty()) {
		wheelStarted_ = false;
		return -1;
	}
	// A step nested in another (a dialog's loop run from `between`) leaves the wheel to it.
	if(inWheel_)
		return std::max<std::int64_t>(SlotDue(slotsDone_) - nowMs, 0);
	if(!wheelStarted_) {
		wheelStarted_ = true;
		wheelStartMs_ = nowMs;
		slotsDone_ = 0;
	}
	{
		BUSY busy(busy_);
		inWheel_ = true;
		// A loop held up for longer than the catch-up reaches gives up the oldest seconds.
		const std::int64_t behind = (nowMs - SlotDue(slotsDone_)) / 1000;
		if(behind > kMaxCatchUpSeconds)
			slotsDone_ += (behind - kMaxCatchUpSeconds) * kSlotsPerSecond;
		while(SlotDue(slotsDone_) <= nowMs) {
			const int slot = static_cast<int>(slotsDone_ % kSlotsPerSecond);
			bool any = !slots_[static_cast<size_t>(slot)].empty();
			TickSlot(slot, between);
			slotsDone_++;
			// Catching up, the answers to one slot's requests are read before the next slot.
			if(any && between && SlotDue(slotsDone_) <= nowMs)
				between();
		}
		inWheel_ = false;
	}
	FlushRemovals();
	for(std::int64_t n = slotsDone_; n < slotsDone_ + kSlotsPerSecond; n++)
		if(!slots_[static_cast<size_t>(n % kSlotsPerSecond)].empty())
			return std::max<std::int64_t>(SlotDue(n) - clock_.MonotonicMs(), 0);
	return -1;
}

bool DEVICE_LIST::TakeChanged()
{
	std::lock_guard guard(lock_);
	bool changed = changed_;
	changed_ = false;
	return changed;
}

void DEVICE_LIST::Own(DEVICE& device)
{
	device.Skt.OnReadable = [this, &device] { OnReady(device); };
	// Joining devices are dealt round the wheel, so every slot holds about as many.
	device.TickSlot = nextSlot_;
	slots_[static_cast<size_t>(nextSlot_)].push_back(&device);
	nextSlot_ = (nextSlot_ + 1) % kSlotsPerSecond;
}

void DEVICE_LIST::Unslot(const DEVICE& device)
{
	if(device.TickSlot < 0 || device.TickSlot >= kSlotsPerSecond)
		return;
	std::vector<DEVICE*>& slot = slots_[static_cast<size_t>(device.TickSlot)];
	auto it = std::find(slot.begin(), slot.end(), &device);
	if(it == slot.end())
		return;
	// A pass may be walking this slot: leave a gap that it skips.
	if(busy_ > 0) {
		*it = nullptr;
		gaps_ = true;
	}
	else
		slot.erase(it);
}

void DEVICE_LIST::OnReady(DEVICE& device)
{
	std::lock_guard guard(lock_);
	{
		BUSY busy(busy_);
		device.Drain(kDrainPerTurn);
		if(device.Changed) {
			device.Changed = false;
			changed_ = true;
		}
	}
	FlushRemovals();
}

void DEVICE_LIST::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	if(io.IsStoring()) {
		io.StartArray();
		for(auto& d : items_) {
			JsonIO child = io.Element();
			JsonizeValue(child, *d);
			child.End();
		}
		return;
	}
	const JSON_VIEW& array = io.In();
	if(!array.IsArray()) {
		io.Fail("expected an array");
		return;
	}
	const size_t count = array.Size();
	ForgetAddresses();
	while(items_.size() > count) {
		items_.back()->Stop();
		Unslot(*items_.back());
		items_.pop_back();
	}
	items_.reserve(count);
	while(items_.size() < count) {
		items_.push_back(std::make_unique<DEVICE>(clock_));
		Own(*items_.back());
	}
	size_t i = 0;
	for(JSON_CURSOR c = array.Items(); !c.Done() && i < count; c.Next(), i++) {
		JsonIO child = io.At(c.Value(), i);
		JsonizeValue(child, *items_[i]);
	}
	nextId_ = 0;
}

void DEVICE_LIST::AssignId(DEVICE& device)
{
	std::lock_guard guard(lock_);
	if(nextId_ == 0) {
		int largest = 0;
		for(auto& d : items_)
			largest = std::max(largest, d->ID);
		nextId_ = std::max(largest + 1, reservedAbove_);
	}
	device.ID = nextId_++;
}

void DEVICE_LIST::ReserveId(int id)
{
	std::lock_guard guard(lock_);
	if(id <= 0 || id == INT32_MAX)
		return;
	reservedAbove_ = std::max(reservedAbove_, id + 1);
	if(nextId_ != 0)
		nextId_ = std::max(nextId_, reservedAbove_);
}

DEVICE* DEVICE_LIST::Add()
{
	std::lock_guard guard(lock_);
	auto device = std::make_unique<DEVICE>(clock_);
	Own(*device);
	AssignId(*device);
	items_.push_back(std::move(device));
	return items_.back().get();
}

bool DEVICE_LIST::Remove(DEVICE* device)
{
	std::lock_guard guard(lock_);
	if(IndexOf(device) < 0)
		return false;
	device->Stop();
	if(busy_ > 0) {
		if(std::find(removals_.begin(), removals_.end(), device) == removals_.end())
			removals_.push_back(device);
		return true;
	}
	Unslot(*device);
	std::erase_if(items_, [&](const auto& d) { return d.get() == device; });
	ForgetAddresses();
	return true;
}

void DEVICE_LIST::ForgetAddresses() const
{
	byAddress_.clear();
	indexed_ = 0;
}

void DEVICE_LIST::FlushRemovals()
{
	if(busy_ > 0)
		return;
	// Gaps left in the slots by devices that went during a pass.
	if(gaps_) {
		gaps_ = false;
		for(auto& slot : slots_)
			std::erase(slot, nullptr);
	}
	if(removals_.empty())
		return;
	std::vector<DEVICE*> removals;
	removals.swap(removals_);
	for(DEVICE* device : removals) {
		// A load during the pass may have deleted it already.
		auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& d) { return d.get() == device; });
		if(it == items_.end())
			continue;
		Unslot(*device);
		items_.erase(it);
		ForgetAddresses();
	}
}

int DEVICE_LIST::IndexOf(const DEVICE* device) const
{
	std::lock_guard guard(lock_);
	for(size_t i = 0; i < items_.size(); i++)
		if(items_[i].get() == device)
			return static_cast<int>(i);
	return -1;
}

DEVICE* DEVICE_LIST::Get(int index) const
{
	std::lock_guard guard(lock_);
	return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)].get() : nullptr;
}

DEVICE* DEVICE_LIST::FindByIp(const std::string& ip) const
{
	std::lock_guard guard(lock_);
	for(auto& d : items_)
		if(d->Cfg.IpAdr == ip)
			return d.get();
	return nullptr;
}

DEVICE* DEVICE_LIST::FindByAddress(const std::string& address) const
{
	std::lock_guard guard(lock_);
	for(int pass = 0; pass < 2; pass++) {
		// Devices only join at the end, so those added since the last look-up are the tail.
		for(; indexed_ < items_.size(); indexed_++)
			byAddress_[items_[indexed_]->Cfg.IpAdr] = items_[indexed_].get();
		auto it = byAddress_.find(address);
		if(it == byAddress_.end())
			return nullptr;
		if(it->second->Cfg.IpAdr == address)
			return it->second;
		// That device's address was changed since it was indexed: index them all again.
		ForgetAddresses();
	}
	return nullptr;
}

DEVICE* DEVICE_LIST::FindNextInGroup(const std::string& group, int& devicePos, int& ctrlPos) const
{
	std::lock_guard guard(lock_);
	for(int d = std::max(devicePos, 0); d < static_cast<int>(items_.size()); d++) {
		DEVICE& device = *items_[static_cast<size_t>(d)];
		int first = d == devicePos ? std::max(ctrlPos, 0) : 0;
		for(int c = first; c < static_cast<int>(device.Ctrls.size()); c++)
			if(device.Ctrls[static_cast<size_t>(c)].Cfg.Class == group) {
				devicePos = d;
				ctrlPos = c;
				return &device;
			}
	}
	return nullptr;
}

DEVICE* DEVICE_LIST::FindDevice(DEV_CTRL_ID& id) const
{
	std::lock_guard guard(lock_);
	if(DEVICE* d = Get(id.DevicePos); d && d->ID == id.DeviceId)
		return d;
	for(size_t i = items_.size(); i-- > 0;)
		if(items_[i]->ID == id.DeviceId) {
			id.DevicePos = static_cast<int>(i);
			return items_[i].get();
		}
	return nullptr;
}

DEVICE* DEVICE_LIST::FindDeviceCtrl(DEV_CTRL_ID& id) const
{
	std::lock_guard guard(lock_);
	if(DEVICE* d = Get(id.DevicePos); d && d->ID == id.DeviceId && id.CtrlPos >= 0 &&
	                                  id.CtrlPos < static_cast<int>(d->Ctrls.size()) &&
	                                  d->Ctrls[static_cast<size_t>(id.CtrlPos)].ID == id.CtrlId)
		return d;
	for(size_t i = items_.size(); i-- > 0;) {
		if(items_[i]->ID != id.DeviceId)
			continue;
		id.DevicePos = static_cast<int>(i);
		const auto& ctrls = items_[i]->Ctrls;
		for(size_t c = ctrls.size(); c-- > 0;)
			if(ctrls[c].ID == id.CtrlId && id.CtrlId != 0) {
				id.CtrlPos = static_cast<int>(c);
				return items_[i].get();
			}
		return nullptr;
	}
	return nullptr;
}

std::string DEVICE_LIST::GetNames(DEV_CTRL_ID& id, std::string* ctrlName) const
{
	std::lock_guard guard(lock_);
	DEVICE* d = FindDeviceCtrl(id);
	if(!d) {
		if(ctrlName)
			ctrlName->clear();
		return {};
	}
	if(ctrlName)
		*ctrlName = d->Ctrls[static_cast<size_t>(id.CtrlPos)].GetName(d->Cfg.UseIpso);
	return d->GetName();
}

DEVICE* DEVICE_LIST::FindByPeer(const std::string& sender, int localPort, int senderPort) const
{
	std::lock_guard guard(lock_);
	if(localPort != 5683 && localPort != 5684)
		return nullptr;
	bool tls = localPort == 5684;
	// "::1" and "0:0:0:0:0:0:0:1" are one address; compare what the texts mean.
	std::string peer = NormaliseAddress(sender);
	for(size_t i = items_.size(); i-- > 0;) {
		const DEVICE& d = *items_[i];
		if(d.Cfg.Tls == tls && (senderPort == 0 || d.DestPort() == senderPort) && NormaliseAddress(d.Cfg.IpAdr) == peer)
			return items_[i].get();
	}
	return nullptr;
}

std::string DEVICE_LIST::PskKeyOf(std::string_view identity, const std::string& sender) const
{
	std::lock_guard guard(lock_);
	std::string peer = NormaliseAddress(sender);
	std::string key, id;
	for(size_t i = items_.size(); i-- > 0;) {
		const DEVICE& d = *items_[i];
		if(!d.Cfg.Tls || NormaliseAddress(d.Cfg.IpAdr) != peer)
			continue;
		d.SessionPsk(key, id);
		if(!key.empty() && id == identity)
			return key;
	}
	return {};
}

DEVICE* DEVICE_LIST::FindByName(const std::string& name, DEV_CTRL_ID* id) const
{
	std::lock_guard guard(lock_);
	if(id)
		if(DEVICE* d = Get(id->DevicePos); d && EqualNoCase(d->Cfg.Name, name))
			return d;
	for(size_t i = items_.size(); i-- > 0;)
		if(EqualNoCase(items_[i]->Cfg.Name, name)) {
			if(id) {
				id->DeviceId = items_[i]->ID;
				id->DevicePos = static_cast<int>(i);
			}
			return items_[i].get();
		}
	return nullptr;
}

DEVICE_CTRL* DEVICE_LIST::FindCtrlByName(const std::string& name, DEV_CTRL_ID* id) const
{
	std::lock_guard guard(lock_);
	auto fill = [&](size_t d, size_t c) {
		DEVICE& device = *items_[d];
		if(id) {
			id->DeviceId = device.ID;
			id->DevicePos = static_cast<int>(d);
			id->CtrlId = device.Ctrls[c].ID;
			id->CtrlPos = static_cast<int>(c);
		}
		return &device.Ctrls[c];
	};
	if(id) {
		if(DEVICE* d = Get(id->DevicePos); d && d->ID == id->DeviceId) {
			auto& ctrls = d->Ctrls;
			if(id->CtrlPos >= 0 && id->CtrlPos < static_cast<int>(ctrls.size()) &&
			   ctrls[static_cast<size_t>(id->CtrlPos)].ID == id->CtrlId &&
			   EqualNoCase(ctrls[static_cast<size_t>(id->CtrlPos)].Cfg.Name, name))
				return &ctrls[static_cast<size_t>(id->CtrlPos)];
			for(size_t c = ctrls.size(); c-- > 0;)
				if(EqualNoCase(ctrls[c].Cfg.Name, name))
					return fill(static_cast<size_t>(id->DevicePos), c);
		}
	}
	for(size_t d = items_.size(); d-- > 0;)
		for(size_t c = items_[d]->Ctrls.size(); c-- > 0;)
			if(EqualNoCase(items_[d]->Ctrls[c].Cfg.Name, name))
				return fill(d, c);
	return nullptr;
}

bool DEVICE_LIST::Command(const std::string& value, DEV_CTRL_ID& id, int source, std::uint32_t duration)
{
	std::lock_guard guard(lock_);
	DEVICE* d = FindDeviceCtrl(id);
	if(!d)
		return false;
	d->SendCommand(value, id.CtrlPos, source, duration, -1);
	return true;
}

bool DEVICE_LIST::CommandGroup(const std::string& value, const std::string& group, int source, std::uint32_t duration)
{
	std::lock_guard guard(lock_);
	bool any = false;
	for(auto& d : items_)
		for(size_t c = 0; c < d->Ctrls.size(); c++)
			if(d->Ctrls[c].Cfg.Class == group) {
				d->SendCommand(value, static_cast<int>(c), source, duration, -1);
				any = true;
			}
	return any;
}

bool DEVICE_LIST::GetCtrlState(DEV_CTRL_ID& id, int& state, std::int64_t& value, bool& offline) const
{
	std::lock_guard guard(lock_);
	DEVICE* d = FindDeviceCtrl(id);
	if(!d)
		return false;
	offline = d->Offline;
	return d->GetCtrlState(id.CtrlPos, state, value);
}

bool DEVICE_LIST::GetCtrlType(DEV_CTRL_ID& id, int& type) const
{
	std::lock_guard guard(lock_);
	DEVICE* d = FindDeviceCtrl(id);
	return d && d->GetCtrlType(id.CtrlPos, type);
}

bool DEVICE_LIST::GetCtrlTimes(DEV_CTRL_ID& id, std::int64_t& update, std::int64_t& command, int& duration) const
{
	std::lock_guard guard(lock_);
	DEVICE* d = FindDeviceCtrl(id);
	return d && d->GetCtrlTimes(id.CtrlPos, update, command, duration);
}

void DEVICE_LIST::CountOffline(int& offline, int& alerted) const
{
	std::lock_guard guard(lock_);
	offline = 0;
	alerted = 0; // no device condition counts as "alerted" yet
	for(auto& d : items_)
		offline += d->Offline;
}

void JsonizeValue(JsonIO& io, DEVICE_LIST& list)
{
	list.Jsonize(io);
}
