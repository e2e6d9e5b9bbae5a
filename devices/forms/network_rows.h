#pragma once

// The rules behind the network settings, without Qt: the rows the dialog lists (one per
// non-loopback address of every adapter, with the adapter's state in the network filter)
// and how the filter is rebuilt from the rows as the user left them.

#include <string>
#include <vector>

#include "net/net_adapter.h"

class NETWORKS;

// One listed address.
struct NETWORK_ROW {
	std::string Name;        // the adapter's name
	bool Enabled = true;     // not in the filter
	std::string Address;     // the address text
	int Number = 0;          // the adapter's number
	std::string Description; // the adapter's description
	size_t Adapter = 0;      // position of its adapter in the list the rows were made from
};

// NetworkRows: the rows for `adapters` in adapter order, and within an adapter in the
// order of its addresses; loopback addresses get none. A row is disabled when the filter
// holds its adapter.
std::vector<NETWORK_ROW> NetworkRows(const std::vector<NET_ADAPTER>& adapters, const NETWORKS& filter);

// StoreNetworkRows: when any row's state disagrees with the filter, the filter is made
// anew from the disabled rows (their adapters, in row order, once per disabled row) and
// the answer is true; when every row agrees, nothing changes and the answer is false.
bool StoreNetworkRows(NETWORKS& filter, const std::vector<NET_ADAPTER>& adapters, const std::vector<NETWORK_ROW>& rows);
