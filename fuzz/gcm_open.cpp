// AES-GCM decryption of arbitrary key, IV, associated data, tag and ciphertext: ours and
// OpenSSL's must agree on accept or reject and on the plaintext; a message OpenSSL seals
// from the same fields must open with ours.

#include <cstdlib>

#include "fuzz/fuzz_reader.h"
#include "security/crypto/gcm.h"
#include "tests/security/crypto/openssl_oracle.h"

namespace {

bool OurOpen(const BYTES& key, const BYTES& iv, const BYTES& aad, const BYTES& ct, const BYTES& tag, BYTES& out)
{
	GCM gcm;
	out.assign(ct.size(), 0xee);
	return gcm.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8)) &&
	       gcm.SetIV(iv.data(), static_cast<std::uint32_t>(iv.size())) &&
	       gcm.SetAAD(aad.data(), static_cast<std::uint32_t>(aad.size())) && tag.size() == 16 &&
	       gcm.Open(ct.data(), out.data(), static_cast<std::uint32_t>(ct.size()), tag.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	FUZZ_READER in(data, size);
	BYTES key = in.Bytes(16 + 8 * (in.Byte() % 3));
	BYTES iv = in.Bytes(1 + in.Byte() % 64);
	BYTES aad = in.Bytes(in.Byte() % 64);
	BYTES tag = in.Bytes(16);
	BYTES ct = in.Rest();
	if(key.size() % 8 != 0 || iv.empty() || tag.size() != 16)
		return 0;

	BYTES ours, theirs;
	bool a = OurOpen(key, iv, aad, ct, tag, ours);
	bool b = OsslGcmOpen(key, iv, aad, ct, tag, theirs);
	if(a != b || (a && ours != theirs) || (!a && ours != BYTES(ct.size(), 0)))
		std::abort();

	BYTES sealed, sealedTag, back;
	if(!OsslGcmSeal(key, iv, aad, ct, sealed, sealedTag) || !OurOpen(key, iv, aad, sealed, sealedTag, back) ||
	   back != ct)
		std::abort();
	return 0;
}
