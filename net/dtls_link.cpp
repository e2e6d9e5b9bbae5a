#include "net/dtls_link.h"

#include <atomic>

namespace {
std::atomic<DTLS_PEER_FACTORY*> g_factory{nullptr};
}

void SetDtlsFactory(DTLS_PEER_FACTORY* factory)
{
	g_factory = factory;
}

DTLS_PEER_FACTORY* GetDtlsFactory()
{
	return g_factory;
}
