// The portable AES of FIPS-197: key expansion (section 5.2), Cipher (5.1) and InvCipher
// (5.3), byte by byte from the S-boxes and a table of GF(2^8) products. It needs no large
// tables; the AES-NI path (aes_ni.cpp) is the fast one.

#include <cstring>

#include "security/crypto/aes_impl.h"
#include "security/crypto/cpu_features.h"

namespace aes_detail {

namespace {

constexpr std::uint8_t XTime(std::uint8_t b)
{
	return std::uint8_t((b << 1) ^ ((b & 0x80) ? 0x1b : 0));
}

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b)
{
	std::uint8_t p = 0;
	for(int i = 0; i < 8; i++) {
		if(b & 1)
			p ^= a;
		a = XTime(a);
		b >>= 1;
	}
	return p;
}

struct TABLES {
	std::uint8_t sbox[256];
	std::uint8_t inv[256];
	// For each byte b: 2b, 3b, 9b, 11b, 13b, 14b.
	std::uint8_t mul[256][6];
};

// The S-box is the multiplicative inverse followed by the affine map of FIPS-197 5.1.1.
constexpr TABLES MakeTables()
{
	TABLES t{};
	for(int x = 0; x < 256; x++) {
		// The inverse is x^254 (x^255 = 1 in the multiplicative group); 0 maps to 0.
		std::uint8_t invx = 1, base = std::uint8_t(x);
		for(int e = 254; e > 0; e >>= 1) {
			if(e & 1)
				invx = GfMul(invx, base);
			base = GfMul(base, base);
		}
		std::uint8_t s = invx;
		for(int r = 1; r <= 4; r++)
			s ^= std::uint8_t((invx << r) | (invx >> (8 - r)));
		s ^= 0x63;
		t.sbox[x] = s;
		t.inv[s] = std::uint8_t(x);
		const std::uint8_t factors[6] = {2, 3, 9, 11, 13, 14};
		for(int k = 0; k < 6; k++)
			t.mul[x][k] = GfMul(std::uint8_t(x), factors[k]);
	}
	return t;
}

constexpr TABLES kT = MakeTables();
static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xed && kT.inv[0x63] == 0x00);

enum { M2, M3, M9, M11, M13, M14 };

void AddRoundKey(std::uint8_t s[16], const std::uint8_t rk[16])
{
	for(int i = 0; i < 16; i++)
		s[i] ^= rk[i];
}

// State byte s[r + 4c] is row r, column c (FIPS-197 3.4).
void SubShift(std::uint8_t s[16])
{
	std::uint8_t t[16];
	for(int c = 0; c < 4; c++)
		for(int r = 0; r < 4; r++)
			t[r + 4 * c] = kT.sbox[s[r + 4 * ((c + r) % 4)]];
	std::memcpy(s, t, 16);
}

void InvShiftSub(std::uint8_t s[16])
{
	std::uint8_t t[16];
	for(int c = 0; c < 4; c++)
		for(int r = 0; r < 4; r++)
			t[r + 4 * ((c + r) % 4)] = kT.inv[s[r + 4 * c]];
	std::memcpy(s, t, 16);
}

void MixColumns(std::uint8_t s[16])
{
	for(int c = 0; c < 4; c++) {
		std::uint8_t* col = s + 4 * c;
		std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
		col[0] = kT.mul[a0][M2] ^ kT.mul[a1][M3] ^ a2 ^ a3;
		col[1] = a0 ^ kT.mul[a1][M2] ^ kT.mul[a2][M3] ^ a3;
		col[2] = a0 ^ a1 ^ kT.mul[a2][M2] ^ kT.mul[a3][M3];
		col[3] = kT.mul[a0][M3] ^ a1 ^ a2 ^ kT.mul[a3][M2];
	}
}

void InvMixColumns(std::uint8_t s[16])
{
	for(int c = 0; c < 4; c++) {
		std::uint8_t* col = s + 4 * c;
		std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
		col[0] = kT.mul[a0][M14] ^ kT.mul[a1][M11] ^ kT.mul[a2][M13] ^ kT.mul[a3][M9];
		col[1] = kT.mul[a0][M9] ^ kT.mul[a1][M14] ^ kT.mul[a2][M11] ^ kT.mul[a3][M13];
		col[2] = kT.mul[a0][M13] ^ kT.mul[a1][M9] ^ kT.mul[a2][M14] ^ kT.mul[a3][M11];
		col[3] = kT.mul[a0][M11] ^ kT.mul[a1][M13] ^ kT.mul[a2][M9] ^ kT.mul[a3][M14];
	}
}

void SubWord(std::uint8_t t[4], bool hw)
{
	if(hw) {
		SubWordNi(t);
		return;
	}
	for(int j = 0; j < 4; j++)
		t[j] = kT.sbox[t[j]];
}

} // namespace

void Expand(SCHEDULE& ks, const std::uint8_t* key, std::uint32_t keyBytes, bool hw)
{
	static constexpr std::uint8_t kRcon[11] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
	const int nk = static_cast<int>(keyBytes / 4);
	const int rounds = nk + 6;
	std::uint8_t* w = &ks.enc[0][0]; // word i is w[4i..4i+3]
	std::memcpy(w, key, keyBytes);
	for(int i = nk; i < 4 * (rounds + 1); i++) {
		std::uint8_t t[4];
		std::memcpy(t, w + 4 * (i - 1), 4);
		// With AES-NI the S-box comes from the processor: no memory address depends on
		// the key.
		if(i % nk == 0) {
			std::uint8_t first = t[0];
			t[0] = t[1];
			t[1] = t[2];
			t[2] = t[3];
			t[3] = first;
			SubWord(t, hw);
			t[0] ^= kRcon[i / nk];
		}
		else if(nk > 6 && i % nk == 4) {
			SubWord(t, hw);
		}
		for(int j = 0; j < 4; j++)
			w[4 * i + j] = w[4 * (i - nk) + j] ^ t[j];
	}
	ks.rounds = rounds;
	ks.hw = hw;
	if(hw)
		MakeDecryptKeysNi(ks);
}

void EncryptBlockPortable(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16])
{
	std::uint8_t s[16];
	std::memcpy(s, in, 16);
	AddRoundKey(s, ks.enc[0]);
	for(int round = 1; round < ks.rounds; round++) {
		SubShift(s);
		MixColumns(s);
		AddRoundKey(s, ks.enc[round]);
	}
	SubShift(s);
	AddRoundKey(s, ks.enc[ks.rounds]);
	std::memcpy(out, s, 16);
}

void DecryptBlockPortable(const SCHEDULE& ks, const std::uint8_t in[16], std::uint8_t out[16])
{
	std::uint8_t s[16];
	std::memcpy(s, in, 16);
	AddRoundKey(s, ks.enc[ks.rounds]);
	for(int round = ks.rounds - 1; round >= 1; round--) {
		InvShiftSub(s);
		AddRoundKey(s, ks.enc[round]);
		InvMixColumns(s);
	}
	InvShiftSub(s);
	AddRoundKey(s, ks.enc[0]);
	std::memcpy(out, s, 16);
}

} // namespace aes_detail
