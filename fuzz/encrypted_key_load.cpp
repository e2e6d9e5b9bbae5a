// Encrypted private keys come from files the user picks: with the password "fuzz", loading
// any text (traditional PEM with DEK-Info headers, or PKCS #8 EncryptedPrivateKeyInfo, PEM
// or DER) must fail cleanly, and a key that loads must write out and load again to the
// same values. The decryption steps are also driven directly, so that damaged headers,
// parameters and paddings reach them without a valid wrapping around.
// Input: one byte choosing the way in, then the text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "security/pki/big_int.h"
#include "security/pki/pem_decrypt.h"
#include "security/pki/rsa_key.h"

namespace {

constexpr const char* kPassword = "fuzz";

bool Same(const std::string& a, const std::string& b)
{
	BIG_INT x, y;
	x.FromBytes(a);
	y.FromBytes(b);
	return x.Equals(y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	if(size == 0)
		return 0;
	std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
	switch(data[0] % 3) {
	case 0: {
		RSA_PRIVATE_KEY key;
		if(!key.Load(input, kPassword))
			return 0;
		RSA_PRIVATE_KEY again;
		if(!again.LoadDer(key.SaveDer()) || !Same(again.n, key.n) || !Same(again.d, key.d) || again.e != key.e)
			std::abort();
		return 0;
	}
	case 1: {
		TRADITIONAL_PEM_HEADER header;
		size_t body = 0;
		if(!ParseTraditionalPemHeader(input, header, body))
			return 0;
		if(body > input.size() || (header.encrypted && header.iv.size() != 16))
			std::abort();
		if(header.encrypted) {
			std::string text(input.substr(body));
			const size_t before = text.size();
			if(DecryptTraditionalPem(header, kPassword, text) && text.size() > before)
				std::abort();
		}
		return 0;
	}
	default: {
		std::string out;
		(void)DecryptPkcs8(input, kPassword, out);
		return 0;
	}
	}
}
