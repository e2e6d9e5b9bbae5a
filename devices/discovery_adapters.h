#pragma once

// The adapters that may be added to discovery, as the adapter selection list shows them, and
// the checks of an entry's multicast settings. An entry keeps the adapter's own description,
// so an adapter that already has an entry is recognised and not offered again.

#include <string>
#include <vector>

#include "net/net_adapter.h"

class NETWORKS;
struct DISCOVER_NET;

struct ADAPTER_OFFER {
	std::string Name;        // the adapter's name, the entry's Name
	std::string Status;      // "Network is down" or empty
	std::string Text;        // the description column: description and addresses
	std::string Description; // the adapter's own description, the entry's Description
};

// The description column of an adapter: its description ("Loop back port" for a loopback
// adapter without one), then "for" and its addresses, " and" before the last of two or more.
std::string AdapterOfferText(const NET_ADAPTER& adapter);

// One offer per adapter that can do multicast, is not disabled by `filter` and has no entry
// in `entries` with its name and description, in the adapters' order.
std::vector<ADAPTER_OFFER> NewAdapterOffers(const std::vector<NET_ADAPTER>& adapters, const NETWORKS& filter,
                                            const std::vector<DISCOVER_NET>& entries);

// The port of a custom multicast group: a UDP port number, 1 to 65535.
bool IsCustomPortValid(long long port);
