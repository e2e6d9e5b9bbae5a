/*
 * Walks a ServerHello body front to back with a bounded reader: fixed fields first, then each
 * extension as a reader of its own, passed to the switch that fills `out`. A non-zero return can
 * leave `out` partly filled.
 */
#include "security/tls/tls_server_hello.h"

#include "security/tls/tls_alert.h"
#include "security/tls/tls_wire.h"

namespace {

// One extension into `out`: 0, or the alert it calls for.
int ReadExtension(std::uint32_t type, TLS_READER data, TLS_SERVER_HELLO& out)
{
	switch(type) {
	case kExtSupportedVersions: out.selectedVersion = data.U16(); break;
	case kExtKeyShare:
		if(data.U16() != kGroupX25519)
			return kAlertIllegalParameter;
		out.keyShare = data.VectorBytes(2);
		break;
	// A truncated value reads as 0, the same as identity 0, so Ok() has to be asked too.
	case kExtPreSharedKey: out.pskSelected = data.U16() == 0 && data.Ok(); break;
	case kExtSessionTicket: out.sessionTicket = true; break;
	case kExtEncryptThenMac: out.encryptThenMac = true; break;
	default: break; // renegotiation_info and the rest ask nothing of a first handshake
	}
	return 0;
}

} // namespace

int ParseServerHello(std::span<const std::uint8_t> body, TLS_SERVER_HELLO& out)
{
	TLS_READER r(body);
	out.legacyVersion = r.U16();
	out.random = r.Bytes(32);
	out.sessionId = r.VectorBytes(1);
	out.suite = r.U16();
	out.compression = r.U8();
	// A hello that ends after the compression byte counts as one without extensions. A failed
	// reader is empty as well, which r.Ok() below catches.
	TLS_READER exts = r.Empty() ? TLS_READER(nullptr, 0) : r.Vector(2);
	if(!r.Ok() || !r.Empty() || out.sessionId.size() > 32)
		return kAlertDecodeError;
	while(!exts.Empty()) {
		std::uint32_t type = exts.U16();
		TLS_READER data = exts.Vector(2);
		if(!exts.Ok())
			return kAlertDecodeError;
		if(int alert = ReadExtension(type, data, out))
			return alert;
	}
	return 0;
}
