// The record layer after the handshake: records of every kind, TLS and DTLS, arrive at an
// engine holding TLS 1.3 or TLS 1.2 AEAD keys that the input cannot know. Nothing may
// crash and no record may yield application data: that would be a forged tag accepted.

#include <cstdint>
#include <cstdlib>

#include "fuzz/tls_fuzz_transport.h"
#include "security/tls/tls_record_keys.h"

class TLS_TEST_ACCESS {
public:
	static void Install(TLS& t, bool tls13, bool dtls)
	{
		t.version_ = tls13 ? 0x0304 : dtls ? 0xFEFD : 0x0303;
		t.rec_.version = tls13 ? 0x0303 : t.version_;
		t.suite_ = tls13 ? 0x1301 : 0x009C;
		(void)t.rec_.ReadKeys().Install(tls13 ? TLS_PROTECTION::TLS13_GCM : TLS_PROTECTION::AEAD_GCM,
		                                std::string(16, 'k'), std::string(tls13 ? 12 : 4, 'i'), {}, 16);
		t.rec_.readProtected = true;
	}
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size < 1)
		return 0;
	bool dtls = data[0] & 1;
	bool tls13 = !dtls && (data[0] & 2);
	FUZZ_TLS tls(TLS_MODE_CONNECT, data + 1, size - 1, dtls);
	if(!tls.Start(dtls))
		std::abort();
	TLS_TEST_ACCESS::Install(tls, tls13, dtls);
	tls.SetMode(TLS_MODE_CONNECTED);
	char buf[512];
	for(int i = 0; i < 64; i++) {
		int n = tls.Read(buf, sizeof buf);
		if(n > 0)
			std::abort();
		if(n < 0 || tls.IsEof())
			break;
	}
	return 0;
}
