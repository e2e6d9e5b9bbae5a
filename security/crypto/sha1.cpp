/*
 * Computes SHA-1 by handing one block compressor, Sha1Blocks, to the shared buffering, padding and
 * one-shot templates. Sha1Init must run first: besides the starting state it sets the round
 * constants, which the compressor reads from the context.
 */
#include "security/crypto/sha1.h"

#include "security/crypto/const_time.h"
#include "security/crypto/digest_util.h"

using namespace digest_detail;

namespace {

// FIPS 180-4 section 6.1.2.
void Sha1Blocks(SHA1_STATE& ctx, const std::uint8_t* data, std::uint32_t n)
{
	std::uint32_t w[80];
	for(; n > 0; n--, data += 64) {
		for(int t = 0; t < 16; t++)
			w[t] = LoadBe32(data + 4 * t);
		for(int t = 16; t < 80; t++)
			w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
		std::uint32_t a = ctx.state[0], b = ctx.state[1], c = ctx.state[2], d = ctx.state[3], e = ctx.state[4];
		for(int t = 0; t < 80; t++) {
			std::uint32_t f;
			if(t < 20)
				f = (b & c) | (~b & d);
			else if(t < 40 || t >= 60)
				f = b ^ c ^ d;
			else
				f = (b & c) | (b & d) | (c & d);
			// t / 20 selects the constant of the current twenty-round phase: round 19 takes k[0],
			// round 45 k[2], round 79 k[3]. The sum wraps modulo 2^32, as SHA-1 requires.
			std::uint32_t temp = Rotl(a, 5) + f + e + ctx.k[t / 20] + w[t];
			e = d;
			d = c;
			c = Rotl(b, 30);
			b = a;
			a = temp;
		}
		ctx.state[0] += a;
		ctx.state[1] += b;
		ctx.state[2] += c;
		ctx.state[3] += d;
		ctx.state[4] += e;
	}
	// The schedule is derived from the message, which is secret when hashing keys for a MAC, so it
	// must not stay on the stack.
	SecureWipe(w, sizeof w);
}

} // namespace

void Sha1Init(SHA1_STATE& ctx)
{
	ctx = {};
	ctx.state[0] = 0x67452301;
	ctx.state[1] = 0xefcdab89;
	ctx.state[2] = 0x98badcfe;
	ctx.state[3] = 0x10325476;
	ctx.state[4] = 0xc3d2e1f0;
	ctx.k[0] = 0x5a827999;
	ctx.k[1] = 0x6ed9eba1;
	ctx.k[2] = 0x8f1bbcdc;
	ctx.k[3] = 0xca62c1d6;
}

void Sha1Update(SHA1_STATE& ctx, const void* data, std::uint32_t len)
{
	Update(ctx, data, len, Sha1Blocks);
}

void Sha1Final(SHA1_STATE& ctx, std::uint8_t out[kSha1Len])
{
	Pad(ctx, false, Sha1Blocks);
	for(int i = 0; i < 5; i++)
		StoreBe32(out + 4 * i, ctx.state[i]);
}

void Sha1(std::uint8_t out[kSha1Len], const void* data, std::uint32_t len)
{
	OneShot<SHA1_STATE, Sha1Init, Sha1Update, Sha1Final>(out, data, len);
}
