// Handshake parsers of both roles, TLS and DTLS: whatever a peer sends, no engine may
// crash, and none may finish a handshake, since random bytes cannot carry a Finished made
// with keys that only a real peer could derive.

#include <cstdint>
#include <cstdlib>

#include "base/clock.h"
#include "fuzz/tls_fuzz_transport.h"
#include "security/tls/tls_session_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size < 1)
		return 0;
	static TLS_SESSION_CACHE cache(SystemClock());
	bool server = data[0] & 1;
	bool dtls = data[0] & 2;
	bool psk = data[0] & 4;
	FUZZ_TLS tls(server ? TLS_MODE_ACCEPT : TLS_MODE_CONNECT, data + 1, size - 1, dtls);
	tls.SetSessionCache(&cache);
	if(psk)
		tls.SetPsk("fuzz key", "fuzz");
	if(!tls.Start(dtls))
		std::abort();
	for(int i = 0; i < 8 && tls.Handshake() == 1; i++) {
	}
	if(tls.GetMode() == TLS_MODE_CONNECTED)
		std::abort();
	return 0;
}
