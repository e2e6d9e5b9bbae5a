#include "security/sha256.h"

#include "security/const_time.h"
#include "security/cpu_features.h"
#include "security/digest_util.h"

using namespace digest_detail;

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

// FIPS 180-4 section 6.2.2.
void Sha256BlocksPortable(std::uint32_t state[8], const std::uint8_t* data, std::uint32_t blocks)
{
	std::uint32_t w[64];
	for(; blocks > 0; blocks--, data += 64) {
		for(int t = 0; t < 16; t++)
			w[t] = LoadBe32(data + 4 * t);
		for(int t = 16; t < 64; t++) {
			std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
			std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
			w[t] = w[t - 16] + s0 + w[t - 7] + s1;
		}
		std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
		std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
		for(int t = 0; t < 64; t++) {
			std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
			                   kSha256K[t] + w[t];
			std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
			h = g;
			g = f;
			f = e;
			e = d + t1;
			d = c;
			c = b;
			b = a;
			a = t1 + t2;
		}
		state[0] += a;
		state[1] += b;
		state[2] += c;
		state[3] += d;
		state[4] += e;
		state[5] += f;
		state[6] += g;
		state[7] += h;
	}
	SecureWipe(w, sizeof w);
}

namespace {

void Blocks(SHA256_STATE& ctx, const std::uint8_t* data, std::uint32_t n)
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
	ctx.used = 0;
	ctx.bits = 0;
	for(int i = 0; i < 8; i++)
		ctx.state[i] = kInit[i];
}

void Sha256Update(SHA256_STATE& ctx, const void* data, std::uint32_t len)
{
	Update(ctx, data, len, Blocks);
}

void Sha256Final(SHA256_STATE& ctx, std::uint8_t out[kSha256Len])
{
	Pad(ctx, false, Blocks);
	for(int i = 0; i < 8; i++)
		StoreBe32(out + 4 * i, ctx.state[i]);
}

void Sha256(std::uint8_t out[kSha256Len], const void* data, std::uint32_t len)
{
	OneShot<SHA256_STATE, Sha256Init, Sha256Update, Sha256Final>(out, data, len);
}
