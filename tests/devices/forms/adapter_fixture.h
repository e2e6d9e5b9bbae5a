#pragma once

// A made-up network adapter for the tests of the network settings.

#include <initializer_list>

#include "net/net_adapter.h"

inline NET_ADAPTER Adapter(const char* name, int number, const char* description,
                           std::initializer_list<const char*> addresses)
{
	NET_ADAPTER a;
	a.AdapterName = name;
	a.Number = number;
	a.Description = description;
	for(const char* text : addresses)
		a.Addresses.push_back({text});
	return a;
}
