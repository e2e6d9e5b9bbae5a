#include "security/pki/rsa_private.h"

#include <string_view>

#include "security/crypto/cpu_features.h"
#include "security/crypto/ct_check.h"
#include "security/pki/big_int_mul.h"
#include "security/pki/montgomery_ifma.h"
#include "security/pki/rsa_key.h"

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;
using ELEM = MONTGOMERY::ELEM;

namespace {

// The length of a big-endian number without its leading zero bytes. The bytes are secret,
// the length (the key size) is not.
std::size_t SignificantBytes(std::string_view bytes)
{
	u64 zeros = 0, leading = ~u64{0};
	for(unsigned char b : bytes) {
		u64 v = b;
		__asm__("" : "+r"(v));
		leading &= ((v | (0 - v)) >> 63) - 1; // stays all ones while the bytes are zero
		zeros += leading & 1;
	}
	std::size_t length = bytes.size() - zeros;
	CtDeclassify(&length, sizeof length);
	return length;
}

// The low 8 width bytes of a big-endian number as width limbs.
ELEM LimbsOf(std::string_view bytes, std::size_t width)
{
	ELEM limbs(width, 0);
	std::size_t count = bytes.size() < 8 * width ? bytes.size() : 8 * width;
	for(std::size_t i = 0; i < count; ++i) {
		auto b = static_cast<unsigned char>(bytes[bytes.size() - 1 - i]);
		limbs[i / 8] |= static_cast<u64>(b) << (8 * (i % 8));
	}
	return limbs;
}

// m = h q + m2, every limb kept (h: pl limbs, q and m2: ql limbs).
ELEM Recombine(const ELEM& h, const ELEM& q, const ELEM& m2)
{
	const std::size_t pl = h.size(), ql = q.size();
	ELEM m(pl + ql + 1, 0);
	big_int_detail::MulLimbs(m.data(), h.data(), pl, q.data(), ql);
	u64 carry = 0;
	for(std::size_t i = 0; i < m.size(); ++i) {
		u128 s = static_cast<u128>(m[i]) + (i < ql ? m2[i] : 0) + carry;
		m[i] = static_cast<u64>(s);
		carry = static_cast<u64>(s >> 64);
	}
	return m;
}

// c^d mod n from the halves mod p and mod q; empty when a prime is unusable.
ELEM CrtExp(const ELEM& c, const RSA_PRIVATE_KEY& key)
{
	const std::size_t pl = (SignificantBytes(key.p) + 7) / 8, ql = (SignificantBytes(key.q) + 7) / 8;
	if(pl == 0 || ql == 0)
		return {};
	const ELEM p = LimbsOf(key.p, pl), q = LimbsOf(key.q, ql);
	const MONTGOMERY modP(p.data(), pl), modQ(q.data(), ql);
	if(!modP.Usable() || !modQ.Usable())
		return {};
	const ELEM dp = LimbsOf(key.dp, pl), dq = LimbsOf(key.dq, ql), qinv = LimbsOf(key.qinv, pl);
	ELEM m1, m2;
	if(pl == mont_detail::kIfmaLimbs && ql == mont_detail::kIfmaLimbs && UseAvx512Ifma()) {
		// Both halves at once in 52-bit limbs; each needs 2^2080 mod its prime, which is
		// 2^1056 in the Montgomery form of R = 2^1024.
		ELEM shift(pl + 1, 0);
		shift[pl] = u64{1} << 32;
		const ELEM rrP = modP.Reduce(shift.data(), shift.size()), rrQ = modQ.Reduce(shift.data(), shift.size());
		m1 = modP.Plain(modP.Reduce(c.data(), c.size()));
		m2 = modQ.Plain(modQ.Reduce(c.data(), c.size()));
		mont_detail::ExpPairIfma({m1.data(), m1.data(), dp.data(), p.data(), rrP.data()},
		                         {m2.data(), m2.data(), dq.data(), q.data(), rrQ.data()});
		m1 = modP.Reduce(m1.data(), pl);
	}
	else {
		m1 = modP.Exp(modP.Reduce(c.data(), c.size()), dp.data(), pl);
		m2 = modQ.Plain(modQ.Exp(modQ.Reduce(c.data(), c.size()), dq.data(), ql));
	}
	// h = qinv (m1 - m2) mod p: the difference in Montgomery form times the plain qinv
	// gives h plain.
	ELEM diff, h;
	modP.SubMod(diff, m1, modP.Reduce(m2.data(), ql));
	modP.Mul(h, diff, qinv);
	return Recombine(h, q, m2);
}

} // namespace

BIG_INT RsaPrivateExp(const BIG_INT& blinded, const RSA_PRIVATE_KEY& key, const MONTGOMERY& modN,
                      const BIG_INT& rInverse, bool crt)
{
	const std::size_t nl = modN.Limbs();
	ELEM c(nl, 0);
	for(std::size_t i = 0; i < nl && i < blinded.limbs.size(); ++i)
		c[i] = blinded.limbs[i];
	ELEM m;
	if(crt) {
		m = CrtExp(c, key);
	}
	else {
		ELEM d = LimbsOf(key.d, nl);
		m = modN.Plain(modN.Exp(modN.Reduce(c.data(), nl), d.data(), nl));
	}
	BIG_INT result;
	if(m.size() < nl) {
		result.invalid = true;
		return result;
	}
	// m < n: its low limbs are all of it. Unblinding: m (r^-1 R) / R.
	m.resize(nl);
	ELEM out;
	modN.Mul(out, m, modN.To(rInverse));
	CtDeclassify(out.data(), out.size() * sizeof(u64));
	result.limbs = std::move(out);
	return result;
}
