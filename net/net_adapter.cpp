#include "net/net_adapter.h"

#include <algorithm>
#include <fstream>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace {

// A stable text of our own for the interface kind, from its ARP hardware type
// (linux/if_arp.h) and whether it is a wireless interface.
std::string DescribeInterface(const std::string& name, bool loopback)
{
	if(loopback)
		return "Loopback";
	struct stat st;
	if(stat(("/sys/class/net/" + name + "/wireless").c_str(), &st) == 0)
		return "Wireless";
	int type = -1;
	std::ifstream in("/sys/class/net/" + name + "/type");
	in >> type;
	switch(type) {
	case 1: return "Ethernet";
	case 772: return "Loopback";
	case 776: return "IPv6-in-IPv4 tunnel";
	case 65534: return "Tunnel";
	default: return "Network interface";
	}
}

} // namespace

bool NET_ADAPTER::IsLoopbackAddress(size_t index) const
{
	if(index >= Addresses.size())
		return false;
	const std::string& t = Addresses[index].Text;
	return t == "::1" || t == "127.0.0.1" || t == "localhost";
}

int GetNetAdapters(std::vector<NET_ADAPTER>& list)
{
	ifaddrs* all = nullptr;
	if(getifaddrs(&all) != 0)
		return static_cast<int>(list.size());
	std::vector<NET_ADAPTER> found;
	for(ifaddrs* ifa = all; ifa; ifa = ifa->ifa_next) {
		if(!ifa->ifa_name)
			continue;
		std::string name = ifa->ifa_name;
		auto it = std::find_if(found.begin(), found.end(), [&](const NET_ADAPTER& a) { return a.AdapterName == name; });
		if(it == found.end()) {
			NET_ADAPTER a;
			a.AdapterName = name;
			a.Number = static_cast<int>(if_nametoindex(name.c_str())) + 1;
			a.Up = (ifa->ifa_flags & IFF_UP) && (ifa->ifa_flags & IFF_RUNNING);
			a.Loopback = ifa->ifa_flags & IFF_LOOPBACK;
			a.NoMulticast = !(ifa->ifa_flags & IFF_MULTICAST);
			a.Description = DescribeInterface(name, a.Loopback);
			found.push_back(std::move(a));
			it = found.end() - 1;
		}
		if(!ifa->ifa_addr)
			continue;
		char buf[INET6_ADDRSTRLEN] = {};
		if(ifa->ifa_addr->sa_family == AF_INET)
			inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr, buf, sizeof buf);
		else if(ifa->ifa_addr->sa_family == AF_INET6)
			inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(ifa->ifa_addr)->sin6_addr, buf, sizeof buf);
		else
			continue;
		it->Addresses.push_back({buf});
	}
	freeifaddrs(all);
	list.insert(list.end(), found.begin(), found.end());
	return static_cast<int>(list.size());
}
