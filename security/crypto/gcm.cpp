#include "security/crypto/gcm.h"

#include <cctype>
#include <cstring>
#include <span>

#include "security/crypto/const_time.h"
#include "security/crypto/ct_check.h"
#include "security/crypto/gcm_ni.h"
#include "security/crypto/random_state.h"

using namespace gcm_detail;

namespace {

// Reduction table of the 4-bit method: entry i is the XOR over the set bits j of i of
// 0xE100 shifted right by 3 - j, in the top 16 bits of the word.
constexpr std::uint64_t kReduce[16] = {
    0x0000ULL << 48, 0x1c20ULL << 48, 0x3840ULL << 48, 0x2460ULL << 48, 0x7080ULL << 48, 0x6ca0ULL << 48,
    0x48c0ULL << 48, 0x54e0ULL << 48, 0xe100ULL << 48, 0xfd20ULL << 48, 0xd940ULL << 48, 0xc560ULL << 48,
    0x9180ULL << 48, 0x8da0ULL << 48, 0xa9c0ULL << 48, 0xb5e0ULL << 48,
};

std::uint64_t LoadBe64(const std::uint8_t* p)
{
	std::uint64_t v = 0;
	for(int i = 0; i < 8; i++)
		v = v << 8 | p[i];
	return v;
}

void StoreBe64(std::uint8_t* p, std::uint64_t v)
{
	for(int i = 7; i >= 0; i--, v >>= 8)
		p[i] = static_cast<std::uint8_t>(v);
}

// The 32-bit counter in the last 4 bytes of a counter block (SP 800-38D inc32).
void Increment32(std::uint8_t y[16])
{
	for(int i = 15; i >= 12; i--)
		if(++y[i] != 0)
			break;
}

constexpr std::uint32_t kStretchBlocks = 32768 / 16;

} // namespace

GCM::GCM() = default;

GCM::~GCM()
{
	SecureWipe(h_, sizeof h_);
	SecureWipe(tableHi_, sizeof tableHi_);
	SecureWipe(tableLo_, sizeof tableLo_);
	SecureWipe(hPowers_, sizeof hPowers_);
	SecureWipe(tagMask_, sizeof tagMask_);
	SecureWipe(keystream_, sizeof keystream_);
	SecureWipe(x_, sizeof x_);
}

bool GCM::SetKey(const std::uint8_t* key, std::uint32_t bits)
{
	inMessage_ = false;
	keyed_ = aes_.SetKey(key, bits);
	if(!keyed_)
		return false;
	(void)aes_.Schedule(); // expands at once: no message pays for it
	hw_ = UsePclmul() && aes_.Path() == CRYPTO_PATH::kHardware;
	std::uint8_t zero[16] = {};
	aes_.EncryptBlock(zero, h_);
	BuildTable();
	if(hw_)
		InitPowersNi(h_, hPowers_);
	return true;
}

// Entry 8 is H; 4, 2 and 1 are H times x, x^2 and x^3; the rest are XORs of those.
void GCM::BuildTable()
{
	std::uint64_t vh = LoadBe64(h_), vl = LoadBe64(h_ + 8);
	tableHi_[0] = tableLo_[0] = 0;
	tableHi_[8] = vh;
	tableLo_[8] = vl;
	for(int i = 4; i > 0; i >>= 1) {
		std::uint64_t carry = (vl & 1) ? 0xe100000000000000ULL : 0;
		vl = (vh << 63) | (vl >> 1);
		vh = (vh >> 1) ^ carry;
		tableHi_[i] = vh;
		tableLo_[i] = vl;
	}
	for(int i = 2; i <= 8; i *= 2)
		for(int j = 1; j < i; j++) {
			tableHi_[i + j] = tableHi_[i] ^ tableHi_[j];
			tableLo_[i + j] = tableLo_[i] ^ tableLo_[j];
		}
}

void GCM::Multiply(std::uint8_t x[16], const std::uint8_t* input) const
{
	if(input)
		for(int i = 0; i < 16; i++)
			x[i] ^= input[i];
	if(hw_) {
		MultiplyNi(x, hPowers_);
		return;
	}
	// The 4-bit table method: nibbles from the last (x^124..x^127) to the first.
	int nibble = x[15] & 0xf;
	std::uint64_t zh = tableHi_[nibble], zl = tableLo_[nibble];
	for(int i = 15; i >= 0; i--) {
		for(int half = (i == 15 ? 1 : 0); half < 2; half++) {
			nibble = half == 0 ? (x[i] & 0xf) : (x[i] >> 4);
			int rem = static_cast<int>(zl & 0xf);
			zl = (zh << 60) | (zl >> 4);
			zh = (zh >> 4) ^ kReduce[rem];
			zh ^= tableHi_[nibble];
			zl ^= tableLo_[nibble];
		}
	}
	StoreBe64(x, zh);
	StoreBe64(x + 8, zl);
}

void GCM::HashBlocks(const std::uint8_t* data, std::uint32_t blocks)
{
	if(hw_)
		HashBlocksNi(x_, hPowers_, data, blocks);
	else
		for(std::uint32_t b = 0; b < blocks; b++)
			Multiply(x_, data + 16 * b);
}

void GCM::NextKeystream()
{
	aes_.EncryptBlock(y_, keystream_);
	Increment32(y_);
}

void GCM::CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::uint32_t blocks, bool encrypt)
{
	if(hw_) {
		CryptBlocksNi(aes_.Schedule(), y_, x_, hPowers_, in, out, blocks, encrypt ? HASH_OF::kOutput : HASH_OF::kInput);
		return;
	}
	// Stretches: counter mode over the stretch, then its hash (decryption hashes first, so
	// that it works in place).
	while(blocks > 0) {
		std::uint32_t n = blocks < kStretchBlocks ? blocks : kStretchBlocks;
		if(!encrypt)
			HashBlocks(in, n);
		for(std::uint32_t b = 0; b < n; b++) {
			NextKeystream();
			for(int i = 0; i < 16; i++)
				out[16 * b + i] = in[16 * b + i] ^ keystream_[i];
		}
		if(encrypt)
			HashBlocks(out, n);
		in += 16 * n;
		out += 16 * n;
		blocks -= n;
	}
}

void GCM::Fail()
{
	inMessage_ = false;
}

bool GCM::SetIV(const std::uint8_t* iv, std::uint32_t len)
{
	inMessage_ = false;
	// SP 800-38D 8.2.1 needs a non-empty IV; an empty one would make every message share J0.
	if(!keyed_ || !iv || len == 0)
		return false;
	aadLen_ = textLen_ = 0;
	pendingAad_ = usedKeystream_ = 0;
	std::memset(x_, 0, sizeof x_);
	std::memset(y_, 0, sizeof y_);
	std::uint32_t next;
	if(len == 12) {
		std::memcpy(y_, iv, 12);
		y_[15] = 1;
		next = 2;
	}
	else {
		// J0 = GHASH(IV || zero padding || [0]64 || [len(IV) in bits]64).
		std::uint32_t whole = len / 16;
		for(std::uint32_t b = 0; b < whole; b++)
			Multiply(y_, iv + 16 * b);
		if(len % 16 != 0) {
			for(std::uint32_t i = 0; i < len % 16; i++)
				y_[i] ^= iv[16 * whole + i];
			Multiply(y_);
		}
		std::uint8_t lenBlock[16] = {};
		StoreBe64(lenBlock + 8, std::uint64_t(len) * 8);
		Multiply(y_, lenBlock);
		next = (std::uint32_t(y_[12]) << 24 | std::uint32_t(y_[13]) << 16 | std::uint32_t(y_[14]) << 8 | y_[15]) + 1;
	}
	aes_.EncryptBlock(y_, tagMask_);
	y_[12] = static_cast<std::uint8_t>(next >> 24);
	y_[13] = static_cast<std::uint8_t>(next >> 16);
	y_[14] = static_cast<std::uint8_t>(next >> 8);
	y_[15] = static_cast<std::uint8_t>(next);
	inMessage_ = true;
	return true;
}

bool GCM::SetAAD(const std::uint8_t* data, std::uint32_t len)
{
	if(!inMessage_ || textLen_ != 0 || usedKeystream_ != 0 || aadLen_ + len > kGcmMaxAad || (!data && len > 0))
		return false;
	aadLen_ += len;
	std::uint32_t pos = 0;
	if(pendingAad_ > 0) {
		while(pos < len && pendingAad_ < 16)
			x_[pendingAad_++] ^= data[pos++];
		if(pendingAad_ < 16)
			return true;
		Multiply(x_);
		pendingAad_ = 0;
	}
	std::uint32_t whole = (len - pos) / 16;
	HashBlocks(data + pos, whole);
	pos += whole * 16;
	for(; pos < len; pos++)
		x_[pendingAad_++] ^= data[pos];
	return true;
}

bool GCM::Crypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, bool encrypt)
{
	if(!inMessage_)
		return false;
	if(textLen_ + len > kGcmMaxText) {
		Fail();
		return false;
	}
	textLen_ += len;
	if(pendingAad_ > 0) {
		Multiply(x_);
		pendingAad_ = 0;
	}
	std::uint32_t pos = 0;
	// The rest of a keystream block that an earlier partial piece began.
	auto partial = [&](std::uint32_t end) {
		for(; pos < end; pos++) {
			std::uint8_t c = in[pos];
			std::uint8_t o = c ^ keystream_[usedKeystream_];
			x_[usedKeystream_++] ^= encrypt ? o : c;
			out[pos] = o;
		}
	};
	if(usedKeystream_ > 0) {
		std::uint32_t take = 16 - usedKeystream_ < len ? 16 - usedKeystream_ : len;
		partial(take);
		if(usedKeystream_ < 16)
			return true;
		Multiply(x_);
		usedKeystream_ = 0;
	}
	std::uint32_t whole = (len - pos) / 16;
	CryptBlocks(in + pos, out + pos, whole, encrypt);
	pos += whole * 16;
	if(pos < len) {
		NextKeystream();
		partial(len);
	}
	return true;
}

bool GCM::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	return Crypt(in, out, len, true);
}

bool GCM::Decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len)
{
	return Crypt(in, out, len, false);
}

void GCM::Finish(std::uint8_t* tag)
{
	if(!inMessage_) {
		// A failed message gets a tag nobody can predict, so it can never match.
		RandomBytes(RandomState, std::span<std::uint8_t>(tag, kGcmTagLen));
		return;
	}
	if(pendingAad_ > 0 || usedKeystream_ > 0)
		Multiply(x_);
	pendingAad_ = usedKeystream_ = 0;
	std::uint8_t lenBlock[16];
	StoreBe64(lenBlock, aadLen_ * 8);
	StoreBe64(lenBlock + 8, textLen_ * 8);
	Multiply(x_, lenBlock);
	for(int i = 0; i < 16; i++)
		tag[i] = x_[i] ^ tagMask_[i];
	inMessage_ = false;
}

bool GCM::Seal(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, std::uint8_t tag[16])
{
	bool ok = Encrypt(in, out, len);
	Finish(tag);
	return ok;
}

bool GCM::Open(const std::uint8_t* in, std::uint8_t* out, std::uint32_t len, const std::uint8_t tag[16])
{
	if(!inMessage_ || textLen_ != 0) {
		Fail();
		SecureWipe(out, len);
		return false;
	}
	// First pass: the hash of the ciphertext and the tag, without decrypting anything.
	if(pendingAad_ > 0) {
		Multiply(x_);
		pendingAad_ = 0;
	}
	std::uint32_t whole = len / 16;
	HashBlocks(in, whole);
	for(std::uint32_t i = whole * 16; i < len; i++)
		x_[usedKeystream_++] ^= in[i];
	textLen_ = len;
	std::uint8_t expected[16];
	Finish(expected);
	// Whether the tag matches is public (the caller learns it anyway).
	bool authentic = CtMemEqual(expected, tag, kGcmTagLen);
	CtDeclassify(&authentic, sizeof authentic);
	if(!authentic) {
		SecureWipe(out, len);
		return false;
	}
	// Second pass: counter mode only.
	if(hw_)
		CryptBlocksNi(aes_.Schedule(), y_, x_, hPowers_, in, out, whole, HASH_OF::kNone);
	else
		for(std::uint32_t b = 0; b < whole; b++) {
			NextKeystream();
			for(int i = 0; i < 16; i++)
				out[16 * b + i] = in[16 * b + i] ^ keystream_[i];
		}
	if(whole * 16 < len) {
		NextKeystream();
		for(std::uint32_t i = whole * 16; i < len; i++)
			out[i] = in[i] ^ keystream_[i - whole * 16];
	}
	return true;
}

bool IsGcmName(const char* name)
{
	static const char kName[] = "GCMAES";
	if(!name)
		return false;
	for(int i = 0; i < 6; i++)
		if(name[i] == '\0' || std::toupper(static_cast<unsigned char>(name[i])) != kName[i])
			return false;
	return true;
}
