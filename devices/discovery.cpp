#include "devices/discovery.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "base/format.h"
#include "base/shell.h"
#include "coap/coap_msg.h"
#include "net/sock_addr.h"

DISCOVERY Discovery(NetworkFilter, Listeners);

namespace {

bool IsIpv4Text(const std::string& address)
{
	return address.find('.') != std::string::npos;
}

// Response codes are classes 2, 4 and 5 (RFC 7252 section 5.9); 0.00 is an empty message
// and class 0 the requests.
bool IsResponse(const COAP_MSG& msg)
{
	std::uint32_t cls = msg.Code / 100;
	return cls == 2 || cls == 4 || cls == 5;
}

// The member view of an entry as it sits under its "Cfg" key.
struct DISCOVER_NET_FIELDS {
	DISCOVER_NET& Net;

	void Jsonize(JsonIO& io)
	{
		io("Name", Net.Name)("Description", Net.Description)("UseIp4", Net.UseIp4)("UseIp6_2", Net.UseIp6_2)(
		    "UseIp6_3", Net.UseIp6_3)("UseIp6_5", Net.UseIp6_5)("UseCustomIP", Net.UseCustomIP)(
		    "CustomIP", Net.CustomIP)("CustomIpPort", Net.CustomIpPort)("BackGnd", Net.BackGnd);
	}
};

} // namespace

void DISCOVERY_CFG::Jsonize(JsonIO& io)
{
	io("AutoAddDevices", AutoAddDevices)("UseAllNetInterfaces", UseAllNetInterfaces)("PollSecs", PollSecs);
}

void DISCOVER_NET::Jsonize(JsonIO& io)
{
	DISCOVER_NET_FIELDS fields{*this};
	io("Cfg", fields);
}

bool DiscoveryAnswer(const std::uint8_t* data, size_t len, const std::string& sender, int adapterNumber)
{
	COAP_MSG msg;
	if(!CoapDecode(msg, data, len) || !IsResponse(msg))
		return false;
	DeviceDiscovered(sender, adapterNumber, msg);
	return true;
}

bool DISCOVER_SKT::Send(const std::uint8_t* data, size_t len)
{
	// The scope of a link-local group is the adapter the socket joined on.
	return SendTo(data, len, &Group, Port, IfaceNum);
}

void DISCOVER_SKT::Receive(const std::vector<std::string>& ownAddresses, std::vector<std::uint8_t>& buffer)
{
	std::string sender;
	int n = Recv(buffer.data(), buffer.size(), &sender);
	if(n <= 0)
		return;
	// Our own polls come back through the loopback of the group, and another adapter of
	// this machine is no device to discover.
	std::string peer = NormaliseAddress(sender);
	if(peer == NormaliseAddress(IfaceAddress))
		return;
	for(const std::string& own : ownAddresses)
		if(peer == NormaliseAddress(own))
			return;
	OnDatagram(buffer.data(), static_cast<size_t>(n), sender);
}

bool DISCOVER_SKT::OnDatagram(const std::uint8_t* data, size_t len, const std::string& sender)
{
	return DiscoveryAnswer(data, len, sender, IfaceNum);
}

DISCOVERY::DISCOVERY(NETWORKS& filter, LISTENERS& listeners) : filter_(filter), listeners_(listeners)
{
	// RFC 7252 section 4.4: the first message id should be unpredictable.
	std::random_device rd;
	nextId_ = static_cast<std::uint16_t>(rd());
}

DISCOVERY::~DISCOVERY() = default;

int DISCOVERY::GetDiscoverCount() const
{
	std::lock_guard guard(lock_);
	return static_cast<int>(Discovers.size());
}

void DISCOVERY::Jsonize(JsonIO& io)
{
	std::lock_guard guard(lock_);
	io("Cfg", Cfg)("Discovers", Discovers);
}

void DISCOVERY::Open(bool allInterfaces)
{
	std::lock_guard guard(lock_);
	std::vector<NET_ADAPTER> adapters;
	adapters_(adapters);
	ownAddresses_.clear();
	for(const NET_ADAPTER& adapter : adapters)
		for(const NET_ADDRESS& a : adapter.Addresses)
			ownAddresses_.push_back(a.Text);
	Close();
	if(Cfg.UseAllNetInterfaces || allInterfaces)
		OpenAllInterfaces(adapters);
	else
		OpenBackground(adapters);
}

void DISCOVERY::OpenAllInterfaces(const std::vector<NET_ADAPTER>& adapters)
{
	for(const NET_ADAPTER& adapter : adapters)
		for(size_t i = adapter.Addresses.size(); i-- > 0;) {
			const std::string& address = adapter.Addresses[i].Text;
			if(adapter.IsLoopbackAddress(i) || filter_.IsDisabled(adapter))
				continue;
			OpenConnection(kCoapPort, IsIpv4Text(address) ? kGroupIpv4 : kGroupIpv6Link, address, adapter.Number,
			               &adapter.AdapterName);
		}
}

void DISCOVERY::OpenBackground(const std::vector<NET_ADAPTER>& adapters)
{
	for(const DISCOVER_NET& net : Discovers) {
		if(!net.BackGnd)
			continue;
		auto adapter = std::find_if(adapters.begin(), adapters.end(),
		                            [&](const NET_ADAPTER& a) { return a.AdapterName == net.Name; });
		if(adapter == adapters.end())
			continue;
		for(size_t i = adapter->Addresses.size(); i-- > 0;) {
			const std::string& address = adapter->Addresses[i].Text;
			bool ipv4 = IsIpv4Text(address);
			auto open = [&](int port, const std::string& group) {
				OpenConnection(port, group, address, adapter->Number, &net.Name);
			};
			if(ipv4 && net.UseIp4)
				open(kCoapPort, kGroupIpv4);
			if(!ipv4 && net.UseIp6_2)
				open(kCoapPort, kGroupIpv6Link);
			if(!ipv4 && net.UseIp6_3)
				open(kCoapPort, kGroupIpv6Realm);
			if(!ipv4 && net.UseIp6_5)
				open(kCoapPort, kGroupIpv6Site);
			if(net.UseCustomIP && IsIpv4Text(net.CustomIP) == ipv4)
				open(net.CustomIpPort, net.CustomIP);
		}
	}
}

void DISCOVERY::OpenConnection(int port, const std::string& group, const std::string& address, int adapterNumber,
                               const std::string* source)
{
	auto skt = std::make_unique<DISCOVER_SKT>();
	skt->ReuseAddr = true;
	skt->NonBlocking = true;
	skt->Group = group;
	skt->IfaceAddress = address;
	skt->IfaceNum = adapterNumber;
	skt->Port = port;
	DISCOVER_SKT& s = *skt;
	// The failed socket stays in the set: polls still go through it and it is still read.
	sockets_.push_back(std::move(skt));
	if(s.JoinGroup(port, group, address, adapterNumber, true, false)) {
		// Devices answer a custom group by unicast to its port on our address; a plain
		// listener there reads those answers (5683 is always listened on).
		if(port != kCoapPort && port != kCoapsPort)
			listeners_.Open(port, address, adapterNumber, false);
	}
	else if(source) {
		Log(*source, "Alert",
		    Format("Discovery network adapter could not open connection %s#%d on %s#%d - %s", group, port, address,
		           adapterNumber, std::strerror(s.LastError)));
	}
}

void DISCOVERY::Close()
{
	std::lock_guard guard(lock_);
	for(auto& s : sockets_)
		s->CloseSocket();
	sockets_.clear();
}

void DISCOVERY::SendPoll()
{
	std::lock_guard guard(lock_);
	// RFC 7252 section 8.1: a multicast request is non-confirmable, and a fresh message id
	// keeps the devices' duplicate detection from swallowing the next poll.
	COAP_MSG msg;
	msg.Init(kCoapNon, kCoapGet, nextId_++, ".well-known/core");
	std::string bytes = CoapEncode(msg);
	const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
	for(auto& s : sockets_)
		(void)s->Send(data, bytes.size());
}

void DISCOVERY::Poll()
{
	std::lock_guard guard(lock_);
	buffer_.resize(kDatagramBuffer);
	// Indexes, not iterators: an answer may lead the shell to reopen discovery.
	for(size_t i = 0; i < sockets_.size(); i++)
		sockets_[i]->Receive(ownAddresses_, buffer_);
}

void DISCOVERY::Tick()
{
	if(--PollCountdown == 0) {
		PollCountdown = Cfg.PollSecs;
		SendPoll();
	}
}

DISCOVER_SKT* DISCOVERY::FindSocket(int port, const std::string& address, int adapterNumber) const
{
	for(const auto& s : sockets_)
		if(s->Port == port && s->IfaceAddress == address && s->IfaceNum == adapterNumber)
			return s.get();
	return nullptr;
}

void DISCOVERY::OnAnswer(const std::uint8_t* data, size_t len, const std::string& sender, int adapterNumber)
{
	DiscoveryAnswer(data, len, sender, adapterNumber);
}
