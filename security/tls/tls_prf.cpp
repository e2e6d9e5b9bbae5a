/*
 * Derives TLS keys, check values and nonces from byte strings, sharing no state between calls
 * except the random source behind TlsRandom. One loop, PHash, does the work of the three P_hash
 * functions; both PRFs join label and seed, expand them through it, and TlsPrf picks between them
 * by version. The HKDF half rests on HmacSha256Of: extract is a single call, expand chains calls,
 * and the label form encodes the info that expand takes. TlsPskBinder runs that chain from PSK to
 * MAC.
 */
#include "security/tls/tls_prf.h"

#include "security/crypto/const_time.h"
#include "security/crypto/hmac.h"
#include "security/crypto/random_state.h"
#include "security/crypto/sha256.h"
#include "security/tls/tls_suite.h"

namespace {

using HmacFn = void (*)(std::uint8_t*, const void*, std::uint32_t, const void*, std::uint32_t);

// P_hash: A(0) = seed, A(i) = HMAC(secret, A(i-1)); output HMAC(secret, A(i) + seed)...
std::string PHash(HmacFn hmac, std::size_t hashLen, std::size_t length, std::string_view secret, std::string_view seed)
{
	// Whole digests are appended and the surplus is cut at the end: 48 bytes with HMAC-SHA1 take
	// three rounds, 60 bytes. The extra hashLen in the reserve covers that overshoot, so `out`
	// does not move while it grows and leaves no stray copy of key bytes.
	std::string out;
	out.reserve(length + hashLen);
	std::string a(seed);
	std::string buf;
	std::uint8_t block[32];
	while(out.size() < length) {
		hmac(block, a.data(), std::uint32_t(a.size()), secret.data(), std::uint32_t(secret.size()));
		a.assign(reinterpret_cast<const char*>(block), hashLen);
		buf = a;
		buf += seed;
		hmac(block, buf.data(), std::uint32_t(buf.size()), secret.data(), std::uint32_t(secret.size()));
		out.append(reinterpret_cast<const char*>(block), hashLen);
	}
	out.resize(length);
	SecureWipe(block, sizeof block);
	SecureWipe(a.data(), a.size());
	SecureWipe(buf.data(), buf.size());
	return out;
}

} // namespace

std::string PHashMd5(std::size_t length, std::string_view secret, std::string_view seed)
{
	return PHash(HmacMd5, kMd5Len, length, secret, seed);
}

std::string PHashSha1(std::size_t length, std::string_view secret, std::string_view seed)
{
	return PHash(HmacSha1, kSha1Len, length, secret, seed);
}

std::string PHashSha256(std::size_t length, std::string_view secret, std::string_view seed)
{
	return PHash(HmacSha256, kSha256Len, length, secret, seed);
}

std::string Tls10Prf(std::size_t length, std::string_view secret, std::string_view label, std::string_view seed)
{
	std::string labelSeed(label);
	labelSeed += seed;
	// For a 5-byte secret half is 3: MD5 gets bytes 0 to 2 and SHA-1 bytes 2 to 4. A 48-byte
	// secret splits cleanly into 24 and 24.
	std::size_t half = (secret.size() + 1) / 2;
	std::string out = PHashMd5(length, secret.substr(0, half), labelSeed);
	std::string sha = PHashSha1(length, secret.substr(secret.size() / 2), labelSeed);
	for(std::size_t i = 0; i < length; i++)
		out[i] = char(out[i] ^ sha[i]);
	// The result XOR this stream gives back the MD5 stream, so it must not stay in memory.
	SecureWipe(sha.data(), sha.size());
	return out;
}

std::string Tls12Prf(std::size_t length, std::string_view secret, std::string_view label, std::string_view seed)
{
	std::string labelSeed(label);
	labelSeed += seed;
	return PHashSha256(length, secret, labelSeed);
}

std::string TlsPrf(std::uint32_t version, std::size_t length, std::string_view secret, std::string_view label,
                   std::string_view seed)
{
	if(version == kTls10 || version == kTls11 || version == kDtls10)
		return Tls10Prf(length, secret, label, seed);
	if(version == kTls12 || version == kTls13 || version == kDtls12 || version == kDtls13)
		return Tls12Prf(length, secret, label, seed);
	return {};
}

std::string HmacSha256Of(std::string_view key, std::string_view data)
{
	std::uint8_t mac[kSha256Len];
	// HmacSha256 takes the data before the key, the reverse of this function's own order.
	HmacSha256(mac, data.data(), std::uint32_t(data.size()), key.data(), std::uint32_t(key.size()));
	return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

std::string Sha256Of(std::string_view data)
{
	std::uint8_t digest[kSha256Len];
	Sha256(digest, data.data(), std::uint32_t(data.size()));
	return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string HkdfExtract(std::string_view salt, std::string_view ikm)
{
	return HmacSha256Of(salt, ikm);
}

std::string HkdfExpand(std::string_view prk, std::string_view info, std::size_t length)
{
	// The block counter is a single byte starting at 1, so 255 blocks of 32 bytes, 8160 in all, is
	// the limit.
	if(length > 255 * kSha256Len)
		return {};
	std::string out;
	std::string t;
	std::string msg;
	for(int i = 1; out.size() < length; i++) {
		// `t` is empty in the first round, so block 1 covers only info and the byte 1; later
		// blocks also cover the block before.
		msg = t;
		msg += info;
		msg += char(i);
		t = HmacSha256Of(prk, msg);
		out += t;
	}
	out.resize(length);
	SecureWipe(t.data(), t.size());
	return out;
}

std::string HkdfExpandLabel(std::string_view secret, std::string_view label, std::string_view context,
                            std::size_t length)
{
	// For label "finished", no context and length 32 this gives 00 20, 0e, "tls13 finished", 00.
	// Label and context each have a one-byte length, so the label may have at most 249 bytes and
	// the context 255.
	std::string info;
	info += char(length >> 8);
	info += char(length);
	info += char(6 + label.size());
	info += "tls13 ";
	info += label;
	info += char(context.size());
	info += context;
	return HkdfExpand(secret, info, length);
}

std::string TlsPskBinder(std::string_view psk, std::string_view partialHello)
{
	const std::string zeros(32, '\0');
	std::string early = HkdfExtract(zeros, psk);
	// The context is the hash of an empty transcript, not an empty context; the finished key below
	// does take an empty one.
	std::string binderKey = HkdfExpandLabel(early, "res binder", Sha256Of({}), 32);
	std::string finishedKey = HkdfExpandLabel(binderKey, "finished", {}, 32);
	std::string binder = HmacSha256Of(finishedKey, Sha256Of(partialHello));
	for(std::string* s : {&early, &binderKey, &finishedKey})
		SecureWipe(s->data(), s->size());
	return binder;
}

std::string TlsRandom(std::size_t n)
{
	std::string s(n, '\0');
	RandomBytes(RandomState, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(s.data()), n));
	return s;
}
