/*
 * Hashes a byte stream in 64-byte blocks into four chaining words. A computation starts with
 * Md5Init; Md5Update and Md5Final then pass whole blocks through the shared digest helpers to
 * Blocks, which runs Md5Transform on each. Md5Transform depends only on the words and block it is
 * given, so it also works alone.
 */
#include "security/crypto/md5.h"

#include "security/crypto/const_time.h"
#include "security/crypto/digest_util.h"

using namespace digest_detail;

namespace {

// RFC 1321 section 3.4: the sine table and the shift amounts of the four rounds.
constexpr std::uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Blocks(MD5_STATE& ctx, const std::uint8_t* data, std::uint32_t n)
{
	for(; n > 0; n--, data += 64)
		Md5Transform(ctx.state, data);
}

} // namespace

void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
	std::uint32_t x[16];
	for(int i = 0; i < 16; i++)
		x[i] = LoadLe32(block + 4 * i);
	std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
	for(int i = 0; i < 64; i++) {
		std::uint32_t f;
		int k;
		switch(i / 16) {
		case 0:
			f = (b & c) | (~b & d);
			k = i;
			break;
		case 1:
			f = (d & b) | (~d & c);
			// Each round reads all 16 words once, in its own order: here step 16 takes word 1 and
			// step 17 takes word 6, as (5 * 17 + 1) % 16 = 6.
			k = (5 * i + 1) % 16;
			break;
		case 2:
			f = b ^ c ^ d;
			k = (3 * i + 5) % 16;
			break;
		default:
			f = c ^ (b | ~d);
			k = (7 * i) % 16;
			break;
		}
		// The words change places after each step. The old d is saved first and a is overwritten
		// last, because the sum for the new b still needs the old a.
		std::uint32_t t = d;
		d = c;
		c = b;
		b = b + Rotl(a + f + kT[i] + x[k], kShift[i / 16][i % 4]);
		a = t;
	}
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
	SecureWipe(x, sizeof x);
}

void Md5Init(MD5_STATE& ctx)
{
	// Clearing also drops buffered bytes and the bit count, so a used context can be started
	// again.
	ctx = {};
	ctx.state[0] = 0x67452301;
	ctx.state[1] = 0xefcdab89;
	ctx.state[2] = 0x98badcfe;
	ctx.state[3] = 0x10325476;
}

void Md5Update(MD5_STATE& ctx, const void* data, std::uint32_t len)
{
	Update(ctx, data, len, Blocks);
}

void Md5Final(MD5_STATE& ctx, std::uint8_t out[kMd5Len])
{
	Pad(ctx, true, Blocks);
	// Words go out low byte first: 0x67452301 would be written as 01 23 45 67.
	for(int i = 0; i < 4; i++)
		StoreLe32(out + 4 * i, ctx.state[i]);
}

void Md5(std::uint8_t out[kMd5Len], const void* data, std::uint32_t len)
{
	OneShot<MD5_STATE, Md5Init, Md5Update, Md5Final>(out, data, len);
}
