/*
 * Turns a list of network adapters into the offers a user can add to discovery, skipping those
 * without multicast, those the filter disables and those already entered, and range-checks a
 * custom port.
 */
#include "devices/discovery_adapters.h"

#include <algorithm>

#include "devices/discovery.h"
#include "devices/listeners.h"

std::string AdapterOfferText(const NET_ADAPTER& adapter)
{
	std::string text = adapter.Description;
	if(adapter.Loopback && text.empty())
		text = "Loop back port";
	const std::vector<NET_ADDRESS>& addresses = adapter.Addresses;
	if(addresses.empty())
		return text;
	if(!text.empty())
		text += ' ';
	text += "for";
	// Addresses A, B and C read "for A B and C"; a lone address gets no " and".
	for(size_t i = 0; i < addresses.size(); i++) {
		if(i > 0 && i + 1 == addresses.size())
			text += " and";
		text += ' ' + addresses[i].Text;
	}
	return text;
}

std::vector<ADAPTER_OFFER> NewAdapterOffers(const std::vector<NET_ADAPTER>& adapters, const NETWORKS& filter,
                                            const std::vector<DISCOVER_NET>& entries)
{
	std::vector<ADAPTER_OFFER> offers;
	for(const NET_ADAPTER& adapter : adapters) {
		if(adapter.NoMulticast || filter.IsDisabled(adapter))
			continue;
		// Name and description must both match, so an adapter whose description has changed is
		// offered again under its old name.
		const bool listed = std::any_of(entries.begin(), entries.end(), [&](const DISCOVER_NET& e) {
			return e.Name == adapter.AdapterName && e.Description == adapter.Description;
		});
		if(listed)
			continue;
		offers.push_back({adapter.AdapterName, adapter.Up ? std::string() : std::string("Network is down"),
		                  AdapterOfferText(adapter), adapter.Description});
	}
	return offers;
}

bool IsCustomPortValid(long long port)
{
	return port >= 1 && port <= 65535;
}
