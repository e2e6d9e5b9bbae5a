/*
 * Converts between the network filter, which holds disabled adapters, and rows, one per address.
 * An adapter with two addresses has two rows, each with its own state, and a row's Adapter
 * position leads back to it when the filter is rebuilt.
 */
#include "devices/forms/network_rows.h"

#include <algorithm>

#include "devices/listeners.h"

std::vector<NETWORK_ROW> NetworkRows(const std::vector<NET_ADAPTER>& adapters, const NETWORKS& filter)
{
	std::vector<NETWORK_ROW> rows;
	for(size_t a = 0; a < adapters.size(); a++) {
		const NET_ADAPTER& adapter = adapters[a];
		const bool enabled = !filter.IsDisabled(adapter);
		for(size_t i = 0; i < adapter.Addresses.size(); i++)
			if(!adapter.IsLoopbackAddress(i))
				rows.push_back(
				    {adapter.AdapterName, enabled, adapter.Addresses[i].Text, adapter.Number, adapter.Description, a});
	}
	return rows;
}

bool StoreNetworkRows(NETWORKS& filter, const std::vector<NET_ADAPTER>& adapters, const std::vector<NETWORK_ROW>& rows)
{
	// Enabled equal to Contains is a disagreement, such as an enabled row still in the filter. An
	// empty list agrees, so the filter stays.
	const bool agree = std::all_of(rows.rbegin(), rows.rend(), [&](const NETWORK_ROW& row) {
		return row.Enabled != filter.Contains(row.Name, row.Number, row.Description);
	});
	if(agree)
		return false;
	filter.Clear();
	for(const NETWORK_ROW& row : rows)
		if(!row.Enabled && row.Adapter < adapters.size())
			filter.Add(adapters[row.Adapter]);
	return true;
}
