// Private keys come from files: loading any text (DER or PEM, no password) must fail
// cleanly, and a key that loads must write out and load again to the same values.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "security/pki/big_int.h"
#include "security/pki/rsa_key.h"

namespace {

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
	std::string_view input(reinterpret_cast<const char*>(data), size);
	RSA_PRIVATE_KEY key;
	if(!key.Load(input, nullptr))
		return 0;
	RSA_PRIVATE_KEY again;
	if(!again.LoadDer(key.SaveDer()) || !Same(again.n, key.n) || !Same(again.d, key.d) || !Same(again.p, key.p) ||
	   !Same(again.q, key.q) || again.e != key.e)
		std::abort();
	return 0;
}
