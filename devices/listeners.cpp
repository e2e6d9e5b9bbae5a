#include "devices/listeners.h"

#include <algorithm>

#include "base/shell.h"
#include "coap/coap_msg.h"
#include "devices/device.h"
#include "devices/device_list.h"
#include "devices/discovery.h"

NETWORKS NetworkFilter;
LISTENERS Listeners(NetworkFilter, Discovery, DeviceList);

void NETWORK::Jsonize(JsonIO& io)
{
	io("Name", Name)("Description", Description)("IfaceNum", IfaceNum);
}

void NETWORKS::Jsonize(JsonIO& io)
{
	io("DisabledNetworks", Items);
}

bool NETWORKS::Contains(const std::string& name, int number, const std::string& description) const
{
	return std::any_of(Items.begin(), Items.end(), [&](const NETWORK& n) {
		return n.IfaceNum == number && n.Name == name && n.Description == description;
	});
}

bool NETWORKS::IsDisabled(const NET_ADAPTER& adapter) const
{
	return Contains(adapter.AdapterName, adapter.Number, adapter.Description);
}

void NETWORKS::Add(const NET_ADAPTER& adapter)
{
	Items.push_back({adapter.Number, adapter.AdapterName, adapter.Description});
}

LISTENERS::LISTENERS(NETWORKS& filter, DISCOVERY& discovery, DEVICE_LIST& devices)
    : filter_(filter), discovery_(discovery), devices_(devices)
{}

LISTENERS::~LISTENERS() = default;

int LISTENERS::GetCount() const
{
	std::lock_guard guard(lock_);
	return static_cast<int>(sockets_.size());
}

void LISTENERS::PruneClosed()
{
	// A listener closed by CloseAll (or one that could not be bound) would otherwise keep
	// its key taken, and a later Open for that key would do nothing.
	std::erase_if(sockets_, [](const std::unique_ptr<LISTENER_SKT>& l) { return l->Handle < 0; });
}

void LISTENERS::OpenOne(int port, const std::string& address, int adapterNumber, bool dtls)
{
	auto listener = std::make_unique<LISTENER_SKT>();
	listener->OnReadable = [this, l = listener.get()] { OnReady(*l); };
	listener->ReuseAddr = true;
	listener->NonBlocking = true;
	listener->Address = address;
	listener->Port = port;
	listener->IfaceNum = adapterNumber;
	listener->UseDtls(dtls);
	if(dtls) {
		// Devices open DTLS sessions to us as clients. Each proves its identity with its
		// own key: the one configured for the device that identity belongs to.
		listener->AcceptSessions = true;
		listener->PskLookup = [&devices = devices_](std::string_view identity, const std::string& sender) {
			return devices.PskKeyOf(identity, sender);
		};
	}
	auto bind = bindPorts_.find(port);
	int bindPort = bind == bindPorts_.end() ? port : bind->second;
	// A listener that cannot be bound stays in the set without a socket and is skipped.
	(void)listener->Open(bindPort, false, address.find('.') == std::string::npos, &address, adapterNumber);
	sockets_.push_back(std::move(listener));
}

void LISTENERS::Open(int port, const std::string& address, int adapterNumber, bool dtls)
{
	std::lock_guard guard(lock_);
	PruneClosed();
	for(const auto& l : sockets_)
		if(l->Port == port && l->Address == address && l->IfaceNum == adapterNumber && l->Dtls == dtls)
			return;
	OpenOne(port, address, adapterNumber, dtls);
}

void LISTENERS::OpenAll()
{
	std::lock_guard guard(lock_);
	PruneClosed();
	std::vector<NET_ADAPTER> adapters;
	adapters_(adapters);
	for(const NET_ADAPTER& adapter : adapters)
		for(size_t i = adapter.Addresses.size(); i-- > 0;) {
			if(adapter.IsLoopbackAddress(i) || filter_.IsDisabled(adapter))
				continue;
			OpenOne(kCoapPort, adapter.Addresses[i].Text, adapter.Number, false);
			OpenOne(kCoapsPort, adapter.Addresses[i].Text, adapter.Number, true);
		}
}

void LISTENERS::CloseAll()
{
	std::lock_guard guard(lock_);
	for(auto& l : sockets_)
		l->CloseSocket();
}

void LISTENERS::Tick()
{
	std::lock_guard guard(lock_);
	for(auto& l : sockets_)
		if(l->Handle >= 0 && l->Dtls)
			(void)l->TickSessions();
}

void LISTENERS::Poll()
{
	std::lock_guard guard(lock_);
	// Last to first, so a listener that goes away during routing does not disturb the walk.
	for(size_t i = sockets_.size(); i-- > 0;)
		if(i < sockets_.size())
			(void)Read(*sockets_[i], 1);
}

bool LISTENERS::Read(LISTENER_SKT& listener, int most)
{
	std::lock_guard guard(lock_);
	buffer_.resize(kDatagramBuffer);
	for(int read = 0; read < most; read++) {
		if(listener.Handle < 0)
			return false;
		if(listener.RecvBackoff > 0) {
			listener.RecvBackoff--;
			return false;
		}
		std::string sender;
		int n = listener.Recv(buffer_.data(), buffer_.size(), &sender, most - read);
		if(n <= 0)
			return read > 0;
		const bool drained = listener.Drained;
		Route(listener, buffer_.data(), static_cast<size_t>(n), sender);
		// The shell may have reopened the listeners while it handled the datagram.
		if(!Holds(&listener) || drained)
			return true;
	}
	return true;
}

bool LISTENERS::Holds(const LISTENER_SKT* listener) const
{
	return std::any_of(sockets_.begin(), sockets_.end(), [&](const auto& l) { return l.get() == listener; });
}

void LISTENERS::OnReady(LISTENER_SKT& listener)
{
	std::lock_guard guard(lock_);
	if(Holds(&listener))
		(void)Read(listener, kDrainPerTurn);
}

void LISTENERS::Route(LISTENER_SKT& listener, const std::uint8_t* data, size_t len, const std::string& sender)
{
	std::lock_guard guard(lock_);
	// The shell may reopen the listeners while it handles an answer; keep what we need.
	const int port = listener.Port;
	// A unicast answer to our own multicast poll arrives here when this listener is bound
	// to the address the poll went out from: the address is more specific than the
	// discovery socket's wildcard bind, so the kernel prefers the listener.
	if(discovery_.FindSocket(listener.Port, listener.Address, listener.IfaceNum))
		discovery_.OnAnswer(data, len, sender, listener.IfaceNum);
	// Only a device's own address and CoAP port speak for it: a datagram from any other
	// port of that address is someone else's (anyone on the host, or a forged sender).
	DEVICE* device = devices_.FindByPeer(sender, port, listener.Addr.Port());
	if(!device) {
		DroppedCnt++;
		return; // not one of ours: dropped, and the listener stays open for the devices
	}
	device->Receive(std::string_view(reinterpret_cast<const char*>(data), len), sender);
	device->RecvCnt++;
}
