// Constant-time drivers, run under Valgrind's memcheck by the FERROWICK_CT_CHECK build:
// each marks its secret inputs undefined (CtMarkSecret) and runs one primitive. A branch
// or a memory address that depends on a secret is then an "uninitialised value" error,
// which fails the run (valgrind --error-exitcode=1). Outputs are declared defined before
// they are compared, as a caller would use them.
//
// RSA and X25519 run on both paths (MULX/ADX and portable); the AVX-512 IFMA exponentiation
// of RSA runs as its plain-lane twin (rsa-ifma); AES runs on AES-NI, the only
// path without tables indexed by key bytes. "leak" branches on a secret on purpose: its
// run must be reported, which shows the marks reach memcheck.
//
//   ct_drivers rsa | rsa-ifma | x25519 | gcm | ccm | hmac | leak

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "security/crypto/aes.h"
#include "security/crypto/cpu_features.h"
#include "security/crypto/ct_check.h"
#include "security/crypto/gcm.h"
#include "security/crypto/hmac.h"
#include "security/crypto/sha256.h"
#include "security/pki/montgomery.h"
#include "security/pki/montgomery_ifma.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/pki/x25519.h"

namespace {

void MarkSecret(const std::string& s)
{
	CtMarkSecret(s.data(), s.size());
}

// The private operation with the CRT values and, on a copy without them, with d alone.
bool RsaOnce()
{
	RSA_PRIVATE_KEY key;
	if(!RsaGenerateKey(key, 2048, 65537))
		return false;
	RSA_PRIVATE_KEY plain = key;
	plain.dp.clear();
	plain.dq.clear();
	plain.qinv.clear();
	for(const RSA_PRIVATE_KEY* k : {&key, &plain}) {
		for(const std::string* s : {&k->d, &k->p, &k->q, &k->dp, &k->dq, &k->qinv})
			MarkSecret(*s);
		std::string input(k->ModulusBytes(), '\x5A');
		input[0] = 0;
		std::string output = RsaPrivateOp(*k, input);
		if(output.empty() || RsaPublicOp(k->n, static_cast<std::uint32_t>(k->e), output) != input)
			return false;
	}
	return true;
}

// The low 8 n bytes of a big-endian number as n limbs.
std::vector<std::uint64_t> LimbsOf(const std::string& bytes, std::size_t n)
{
	std::vector<std::uint64_t> limbs(n, 0);
	for(std::size_t i = 0; i < bytes.size() && i < 8 * n; ++i)
		limbs[i / 8] |= std::uint64_t{static_cast<unsigned char>(bytes[bytes.size() - 1 - i])} << (8 * (i % 8));
	return limbs;
}

// The AVX-512 IFMA exponentiation pair of the private operation, run as its plain-lane
// twin (the same code; Valgrind's processor has no AVX-512) with the primes, the CRT
// exponents and the bases secret, against the portable exponentiation.
bool IfmaPairOnce()
{
	RSA_PRIVATE_KEY key;
	if(!RsaGenerateKey(key, 2048, 65537))
		return false;
	constexpr std::size_t n = mont_detail::kIfmaLimbs;
	std::vector<std::uint64_t> p = LimbsOf(key.p, n), q = LimbsOf(key.q, n), dp = LimbsOf(key.dp, n),
	                           dq = LimbsOf(key.dq, n), bp = p, bq = q;
	bp[0] -= 2; // p - 2 and q / 2: below their primes
	for(std::size_t i = 0; i < n; ++i)
		bq[i] = q[i] >> 1 | (i + 1 < n ? q[i + 1] << 63 : 0);
	for(auto* v : {&p, &q, &dp, &dq, &bp, &bq})
		CtMarkSecret(v->data(), v->size() * sizeof(std::uint64_t));
	const MONTGOMERY modP(p.data(), n), modQ(q.data(), n);
	std::vector<std::uint64_t> shift(n + 1, 0), outP(n), outQ(n);
	shift[n] = std::uint64_t{1} << 32; // 2^1056: 2^2080 in the Montgomery form of 2^1024
	const MONTGOMERY::ELEM rrP = modP.Reduce(shift.data(), shift.size()), rrQ = modQ.Reduce(shift.data(), shift.size());
	mont_detail::ExpPairIfmaEmulated({outP.data(), bp.data(), dp.data(), p.data(), rrP.data()},
	                                 {outQ.data(), bq.data(), dq.data(), q.data(), rrQ.data()});
	MONTGOMERY::ELEM wantP = modP.Plain(modP.Exp(modP.Reduce(bp.data(), n), dp.data(), n));
	MONTGOMERY::ELEM wantQ = modQ.Plain(modQ.Exp(modQ.Reduce(bq.data(), n), dq.data(), n));
	for(auto* v : {&outP, &outQ, &wantP, &wantQ})
		CtDeclassify(v->data(), v->size() * sizeof(std::uint64_t));
	return outP == wantP && outQ == wantQ;
}

bool X25519Once()
{
	std::uint8_t a[32], b[32], pa[32], pb[32], sa[32], sb[32];
	for(int i = 0; i < 32; ++i) {
		a[i] = static_cast<std::uint8_t>(7 * i + 1);
		b[i] = static_cast<std::uint8_t>(13 * i + 5);
	}
	CtMarkSecret(a, sizeof a);
	CtMarkSecret(b, sizeof b);
	X25519PublicKey(pa, a);
	X25519PublicKey(pb, b);
	CtDeclassify(pa, sizeof pa);
	CtDeclassify(pb, sizeof pb);
	bool okA = X25519(sa, a, pb), okB = X25519(sb, b, pa);
	CtDeclassify(&okA, sizeof okA);
	CtDeclassify(&okB, sizeof okB);
	CtDeclassify(sa, sizeof sa);
	CtDeclassify(sb, sizeof sb);
	return okA && okB && std::memcmp(sa, sb, 32) == 0;
}

bool Gcm()
{
	std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, iv[12] = {9};
	std::uint8_t text[100] = {}, sealed[100], opened[100], tag[16];
	CtMarkSecret(key, sizeof key);
	GCM gcm;
	if(!gcm.SetKey(key, 128) || !gcm.SetIV(iv, sizeof iv) || !gcm.Seal(text, sealed, sizeof text, tag))
		return false;
	CtDeclassify(sealed, sizeof sealed);
	CtDeclassify(tag, sizeof tag);
	if(!gcm.SetIV(iv, sizeof iv))
		return false;
	bool ok = gcm.Open(sealed, opened, sizeof sealed, tag);
	CtDeclassify(&ok, sizeof ok);
	CtDeclassify(opened, sizeof opened);
	return ok && std::memcmp(opened, text, sizeof text) == 0;
}

bool Ccm()
{
	std::uint8_t key[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, nonce[13] = {3};
	std::uint8_t text[70] = {}, sealed[70 + 16], opened[70], aad[20] = {};
	std::uint32_t sealedLen = 0, openedLen = 0;
	CtMarkSecret(key, sizeof key);
	AES aes;
	aes.SetKey(key, 128);
	if(!aes.EncryptCcm(text, sizeof text, aad, sizeof aad, nonce, sizeof nonce, sealed, &sealedLen, 16))
		return false;
	CtDeclassify(sealed, sizeof sealed);
	bool ok = aes.DecryptCcm(sealed, sealedLen, aad, sizeof aad, nonce, sizeof nonce, opened, &openedLen, 16);
	CtDeclassify(&ok, sizeof ok);
	CtDeclassify(opened, sizeof opened);
	return ok && openedLen == sizeof text && std::memcmp(opened, text, sizeof text) == 0;
}

bool Hmac()
{
	// A short key (padded) and one longer than the block (hashed first).
	for(std::size_t keyLen : {std::size_t{20}, std::size_t{100}}) {
		std::string key(keyLen, '\x0B'), msg(200, 'm');
		MarkSecret(key);
		std::uint8_t mac[kSha256Len], again[kSha256Len];
		HmacSha256(mac, msg.data(), static_cast<std::uint32_t>(msg.size()), key.data(),
		           static_cast<std::uint32_t>(key.size()));
		HmacSha256(again, msg.data(), static_cast<std::uint32_t>(msg.size()), key.data(),
		           static_cast<std::uint32_t>(key.size()));
		CtDeclassify(mac, sizeof mac);
		CtDeclassify(again, sizeof again);
		if(std::memcmp(mac, again, sizeof mac) != 0)
			return false;
	}
	return true;
}

// Runs a check on the fast path and on the forced portable one.
template <bool (*CHECK)()>
bool BothPaths()
{
	AssumeMulxAdx();
	bool fast = CHECK();
	ForcePortableCrypto(true);
	bool portable = CHECK();
	ForcePortableCrypto(false);
	return fast && portable;
}

bool Leak()
{
	volatile std::uint8_t secret = 1;
	CtMarkSecret(const_cast<std::uint8_t*>(&secret), 1);
	if(secret == 1)
		std::puts("leaked");
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	std::string name = argc > 1 ? argv[1] : "";
	bool ok = false;
	if(name == "rsa")
		ok = BothPaths<RsaOnce>();
	else if(name == "rsa-ifma")
		ok = IfmaPairOnce();
	else if(name == "x25519")
		ok = BothPaths<X25519Once>();
	else if(name == "gcm")
		ok = Gcm();
	else if(name == "ccm")
		ok = Ccm();
	else if(name == "hmac")
		ok = Hmac();
	else if(name == "leak")
		ok = Leak();
	else
		std::fprintf(stderr, "usage: ct_drivers rsa|rsa-ifma|x25519|gcm|ccm|hmac|leak\n");
	if(!ok)
		std::fprintf(stderr, "ct_drivers %s: wrong result\n", name.c_str());
	return ok ? 0 : 2;
}
