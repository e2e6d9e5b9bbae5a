// AES-CCM decryption of arbitrary key, nonce, tag length, associated data and message:
// ours and OpenSSL's must agree on accept or reject and on the plaintext; a message OpenSSL
// seals from the same fields must open with ours.

#include <cstdlib>

#include "fuzz/fuzz_reader.h"
#include "security/crypto/aes.h"
#include "tests/security/crypto/openssl_oracle.h"

namespace {

bool OurOpen(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& ct, const BYTES& tag, BYTES& out)
{
	BYTES msg = ct;
	msg.insert(msg.end(), tag.begin(), tag.end());
	out.assign(ct.size() + 1, 0xee);
	AES aes;
	std::uint32_t outLen = 0;
	aes.SetKey(key.data(), static_cast<std::uint32_t>(key.size() * 8));
	bool ok =
	    aes.DecryptCcm(msg.data(), static_cast<std::uint32_t>(msg.size()), aad.data(),
	                   static_cast<std::uint32_t>(aad.size()), nonce.data(), static_cast<std::uint32_t>(nonce.size()),
	                   out.data(), &outLen, static_cast<std::uint32_t>(tag.size()));
	out.pop_back();
	return ok && outLen == ct.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	FUZZ_READER in(data, size);
	BYTES key = in.Bytes(16 + 8 * (in.Byte() % 3));
	BYTES nonce = in.Bytes(7 + in.Byte() % 7);
	size_t tagLen = 4 + 2 * (in.Byte() % 7);
	BYTES aad = in.Bytes(in.Byte() % 64);
	BYTES tag = in.Bytes(tagLen);
	BYTES ct = in.Rest();
	if(key.size() % 8 != 0 || nonce.size() < 7 || tag.size() != tagLen)
		return 0;

	BYTES ours, theirs;
	bool a = OurOpen(key, nonce, aad, ct, tag, ours);
	bool b = OsslCcmOpen(key, nonce, aad, ct, tag, theirs);
	if(a != b || (a && ours != theirs) || (!a && ours != BYTES(ct.size(), 0)))
		std::abort();

	BYTES sealed, sealedTag, back;
	if(!OsslCcmSeal(key, nonce, aad, ct, tagLen, sealed, sealedTag) ||
	   !OurOpen(key, nonce, aad, sealed, sealedTag, back) || back != ct)
		std::abort();
	return 0;
}
