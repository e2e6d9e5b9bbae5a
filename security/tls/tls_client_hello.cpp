/*
 * Turns the body of a ClientHello into the parsed form a server decides from, and picks the
 * protocol version out of that form. The fixed fields are read in wire order and checked together,
 * then each extension goes to a helper that fills the matching fields. The version choice uses the
 * supported_versions list collected there and falls back to the legacy version when the list is
 * empty.
 */
#include "security/tls/tls_client_hello.h"

#include <algorithm>

#include "security/tls/tls_alert.h"
#include "security/tls/tls_suite.h"
#include "security/tls/tls_wire.h"

namespace {

constexpr std::uint32_t kSsl30 = 0x0300; // the newest version a TLS server refuses

// The reader is taken by value, so the caller's position does not move. An odd last byte is left
// unread.
void ReadU16List(TLS_READER list, std::vector<std::uint32_t>& out)
{
	while(list.Left() >= 2)
		out.push_back(list.U16());
}

// One extension of the ClientHello into `out`; the ones the server does not speak are
// passed over, as are the contents of a malformed one it does.
void ReadExtension(std::uint32_t type, TLS_READER data, TLS_CLIENT_HELLO& out)
{
	switch(type) {
	case kExtSupportedVersions: ReadU16List(data.Vector(1), out.versions); break;
	case kExtSignatureAlgorithms:
		out.sigAlgsSeen = true;
		ReadU16List(data.Vector(2), out.sigAlgs);
		break;
	case kExtKeyShare: {
		TLS_READER list = data.Vector(2);
		while(list.Ok() && !list.Empty()) {
			std::uint32_t group = list.U16();
			std::string_view key = list.VectorBytes(2);
			if(group == kGroupX25519 && key.size() == 32 && out.x25519Share.empty())
				out.x25519Share = key;
		}
		break;
	}
	case kExtPskKeyExchangeModes: {
		std::string_view modes = data.VectorBytes(1);
		out.pskDheKe = modes.find(char(kPskModeDheKe)) != std::string_view::npos;
		break;
	}
	case kExtPreSharedKey: out.pskExtension = data.Bytes(data.Left()); break;
	case kExtEncryptThenMac: out.encryptThenMac = true; break;
	case kExtRenegotiationInfo: out.secureRenegotiation = true; break;
	default: break;
	}
}

} // namespace

int ParseClientHello(const std::uint8_t* body, std::size_t length, bool dtls, TLS_CLIENT_HELLO& out)
{
	TLS_READER r(body, length);
	out.legacyVersion = r.U16();
	out.random = r.Bytes(32);
	out.sessionId = r.VectorBytes(1);
	out.cookie = dtls ? r.VectorBytes(1) : std::string_view();
	TLS_READER suites = r.Vector(2);
	out.compression = r.VectorBytes(1);
	// A hello may end after the compression methods; reading a length there would make it fail the
	// check below.
	TLS_READER exts = r.Empty() ? TLS_READER(nullptr, 0) : r.Vector(2);
	if(!r.Ok() || !r.Empty() || out.sessionId.size() > 32 || suites.Left() % 2 != 0)
		return kAlertDecodeError;
	while(suites.Left() >= 2) {
		std::uint32_t s = suites.U16();
		out.suites.push_back(s);
		if(s == kTlsEmptyRenegotiationInfoScsv)
			out.secureRenegotiation = true;
	}
	bool lastWasPsk = false;
	while(!exts.Empty()) {
		std::uint32_t type = exts.U16();
		TLS_READER data = exts.Vector(2);
		if(!exts.Ok())
			return kAlertDecodeError;
		// Here lastWasPsk still describes the previous extension, so the flag rises only when
		// something follows pre_shared_key.
		out.pskNotLast = out.pskNotLast || lastWasPsk;
		lastWasPsk = type == kExtPreSharedKey;
		ReadExtension(type, data, out);
	}
	return 0;
}

std::uint32_t ChooseServerVersion(const TLS_CLIENT_HELLO& hello, bool dtls)
{
	const std::vector<std::uint32_t>& versions = hello.versions;
	std::uint32_t legacy = hello.legacyVersion;
	auto offers = [&](std::uint32_t v) { return std::count(versions.begin(), versions.end(), v) > 0; };
	if(dtls) {
		// DTLS versions count down: 1.2 is 0xFEFD, 1.0 0xFEFF.
		if(legacy < kDtls13 || legacy > kDtls10)
			return 0;
		if(!versions.empty())
			return offers(kDtls12) ? kDtls12 : offers(kDtls10) ? kDtls10 : 0;
		return legacy == kDtls10 ? kDtls10 : kDtls12;
	}
	if(legacy <= kSsl30 || (legacy >> 8) != 3)
		return 0;
	// A legacy version of 0x0304 gives 0x0303 here: TLS 1.3 is reached only through
	// supported_versions.
	if(versions.empty())
		return std::min(legacy, kTls12);
	std::uint32_t version = 0;
	// The order of the list does not matter and unknown values are skipped: 0x0303, 0x7A7A, 0x0304
	// gives 0x0304.
	for(std::uint32_t v : versions)
		if(v >= kTls10 && v <= kTls13 && v > version)
			version = v;
	return version;
}
