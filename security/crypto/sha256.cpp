/*
 * Computes SHA-256 by handing a block compressor to the shared buffering, padding and one-shot
 * templates. Whole blocks pass through Sha256Blocks, which picks the SHA-extension or the portable
 * path; both read and leave the state words in the same order, so the choice does not affect the
 * digest. A context needs Sha256Init first, then its updates, then one Sha256Final.
 */
#include "security/crypto/sha256.h"

#include "security/crypto/cpu_features.h"
#include "security/crypto/digest_util.h"
#include "security/crypto/sha2_rounds.h"

using namespace digest_detail;

// The 16-byte alignment is required: Sha256BlocksShaNi reads four constants at a time with an
// aligned load, which faults on a misaligned address.
alignas(16) const std::uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

// SHA-256's words for the shared compression function (FIPS 180-4 section 4.1.2).
struct SHA256_WORDS {
	using WORD = std::uint32_t;
	static constexpr int kRounds = 64;
	static WORD Load(const std::uint8_t* p) { return LoadBe32(p); }
	static WORD Sigma0(WORD x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
	static WORD Sigma1(WORD x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
	// The last term of both schedule functions is a plain shift that drops bits, unlike the three
	// rotations in Sigma0 and Sigma1.
	static WORD Schedule0(WORD x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
	static WORD Schedule1(WORD x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
};

} // namespace

// FIPS 180-4 section 6.2.2.
void Sha256BlocksPortable(std::uint32_t state[8], const std::uint8_t* data, std::uint32_t blocks)
{
	Sha2Blocks<SHA256_WORDS>(state, data, blocks, kSha256K);
}

namespace {

void Sha256Blocks(SHA256_STATE& ctx, const std::uint8_t* data, std::uint32_t n)
{
	if(UseShaNi())
		Sha256BlocksShaNi(ctx.state, data, n);
	else
		Sha256BlocksPortable(ctx.state, data, n);
}

} // namespace

void Sha256Init(SHA256_STATE& ctx)
{
	static constexpr std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
	                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
	// The buffer is not cleared, since used = 0 already marks its bytes as absent.
	ctx.used = 0;
	ctx.bits = 0;
	for(int i = 0; i < 8; i++)
		ctx.state[i] = kInit[i];
}

void Sha256Update(SHA256_STATE& ctx, const void* data, std::uint32_t len)
{
	Update(ctx, data, len, Sha256Blocks);
}

void Sha256Final(SHA256_STATE& ctx, std::uint8_t out[kSha256Len])
{
	Pad(ctx, false, Sha256Blocks);
	// Words go out big-endian whatever the host order; state[7] fills bytes 28 to 31.
	for(int i = 0; i < 8; i++)
		StoreBe32(out + 4 * i, ctx.state[i]);
}

void Sha256(std::uint8_t out[kSha256Len], const void* data, std::uint32_t len)
{
	OneShot<SHA256_STATE, Sha256Init, Sha256Update, Sha256Final>(out, data, len);
}
