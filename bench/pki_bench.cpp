// RSA-2048 private and public operations, RSA-2048 key generation and X25519 beside
// OpenSSL; BIG_INT multiplication and division beside GMP. Run from a release build:
//   build/release/bench/pki_bench

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <random>

#include "security/pki/big_int.h"
#include "security/pki/rsa.h"
#include "security/pki/rsa_key.h"
#include "security/pki/x25519.h"

namespace {

const RSA_PRIVATE_KEY& OurKey()
{
	static RSA_PRIVATE_KEY key = [] {
		RSA_PRIVATE_KEY k;
		if(!RsaGenerateKey(k, 2048, 65537))
			std::abort();
		return k;
	}();
	return key;
}

EVP_PKEY* TheirKey()
{
	static EVP_PKEY* key = [] {
		EVP_PKEY* k = nullptr;
		EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
		EVP_PKEY_keygen_init(ctx);
		EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048);
		EVP_PKEY_keygen(ctx, &k);
		EVP_PKEY_CTX_free(ctx);
		return k;
	}();
	return key;
}

// A message below the modulus: the top byte zero.
std::string Message(std::size_t k)
{
	std::string m(k, '\x5A');
	m[0] = 0;
	return m;
}

void OursRsaPrivate(benchmark::State& state)
{
	const RSA_PRIVATE_KEY& key = OurKey();
	std::string m = Message(key.ModulusBytes());
	for(auto _ : state)
		benchmark::DoNotOptimize(RsaPrivateOp(key, m));
}

// OpenSSL's raw RSA operation, private (decrypt) or public (encrypt), without padding.
void OpensslRsaRaw(benchmark::State& state, bool privateOp)
{
	EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(TheirKey(), nullptr);
	if(privateOp)
		EVP_PKEY_decrypt_init(ctx);
	else
		EVP_PKEY_encrypt_init(ctx);
	EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
	std::string m = Message(256);
	unsigned char out[256];
	auto in = reinterpret_cast<const unsigned char*>(m.data());
	for(auto _ : state) {
		std::size_t len = sizeof out;
		if(privateOp)
			EVP_PKEY_decrypt(ctx, out, &len, in, m.size());
		else
			EVP_PKEY_encrypt(ctx, out, &len, in, m.size());
		benchmark::DoNotOptimize(out);
	}
	EVP_PKEY_CTX_free(ctx);
}

void OpensslRsaPrivate(benchmark::State& state)
{
	OpensslRsaRaw(state, true);
}

void OursRsaPublic(benchmark::State& state)
{
	const RSA_PRIVATE_KEY& key = OurKey();
	std::string m = Message(key.ModulusBytes());
	for(auto _ : state)
		benchmark::DoNotOptimize(RsaPublicOp(key.n, static_cast<std::uint32_t>(key.e), m));
}

void OpensslRsaPublic(benchmark::State& state)
{
	OpensslRsaRaw(state, false);
}

void OursRsaKeygen(benchmark::State& state)
{
	for(auto _ : state) {
		RSA_PRIVATE_KEY key;
		benchmark::DoNotOptimize(RsaGenerateKey(key, 2048, 65537));
	}
}

void OpensslRsaKeygen(benchmark::State& state)
{
	for(auto _ : state) {
		EVP_PKEY* k = nullptr;
		EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
		EVP_PKEY_keygen_init(ctx);
		EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048);
		EVP_PKEY_keygen(ctx, &k);
		EVP_PKEY_CTX_free(ctx);
		EVP_PKEY_free(k);
	}
}

void OursX25519(benchmark::State& state)
{
	std::uint8_t priv[32], peer[32], out[32];
	std::mt19937_64 rng(1);
	for(int i = 0; i < 32; ++i) {
		priv[i] = static_cast<std::uint8_t>(rng());
		peer[i] = static_cast<std::uint8_t>(rng());
	}
	peer[31] &= 0x7F;
	for(auto _ : state) {
		benchmark::DoNotOptimize(X25519(out, priv, peer));
	}
}

void OpensslX25519(benchmark::State& state)
{
	std::uint8_t priv[32], peerPriv[32], out[32];
	std::mt19937_64 rng(1);
	for(int i = 0; i < 32; ++i) {
		priv[i] = static_cast<std::uint8_t>(rng());
		peerPriv[i] = static_cast<std::uint8_t>(rng());
	}
	EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv, 32);
	EVP_PKEY* peer = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, peerPriv, 32);
	EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
	EVP_PKEY_derive_init(ctx);
	EVP_PKEY_derive_set_peer(ctx, peer);
	for(auto _ : state) {
		std::size_t len = sizeof out;
		EVP_PKEY_derive(ctx, out, &len);
		benchmark::DoNotOptimize(out);
	}
	EVP_PKEY_CTX_free(ctx);
	EVP_PKEY_free(peer);
	EVP_PKEY_free(key);
}

BIG_INT RandomBig(std::mt19937_64& rng, std::size_t limbs)
{
	BIG_INT v;
	v.limbs.resize(limbs);
	for(auto& l : v.limbs)
		l = rng();
	v.limbs.back() |= std::uint64_t{1} << 63;
	return v;
}

void ToMpz(mpz_t out, const BIG_INT& v)
{
	mpz_import(out, v.limbs.size(), -1, sizeof(std::uint64_t), 0, 0, v.limbs.data());
}

void OursMul(benchmark::State& state)
{
	std::mt19937_64 rng(2);
	std::size_t n = static_cast<std::size_t>(state.range(0));
	BIG_INT a = RandomBig(rng, n), b = RandomBig(rng, n);
	for(auto _ : state)
		benchmark::DoNotOptimize(Mul(a, b));
}

void GmpMul(benchmark::State& state)
{
	std::mt19937_64 rng(2);
	std::size_t n = static_cast<std::size_t>(state.range(0));
	mpz_t a, b, r;
	mpz_inits(a, b, r, nullptr);
	ToMpz(a, RandomBig(rng, n));
	ToMpz(b, RandomBig(rng, n));
	for(auto _ : state) {
		mpz_mul(r, a, b);
		benchmark::DoNotOptimize(r);
	}
	mpz_clears(a, b, r, nullptr);
}

// A 2n-limb dividend by an n-limb divisor.
void OursDiv(benchmark::State& state)
{
	std::mt19937_64 rng(3);
	std::size_t n = static_cast<std::size_t>(state.range(0));
	BIG_INT a = RandomBig(rng, 2 * n), b = RandomBig(rng, n);
	for(auto _ : state) {
		BIG_INT q = a, r;
		q.DivMod(b, &r);
		benchmark::DoNotOptimize(q);
	}
}

void GmpDiv(benchmark::State& state)
{
	std::mt19937_64 rng(3);
	std::size_t n = static_cast<std::size_t>(state.range(0));
	mpz_t a, b, q, r;
	mpz_inits(a, b, q, r, nullptr);
	ToMpz(a, RandomBig(rng, 2 * n));
	ToMpz(b, RandomBig(rng, n));
	for(auto _ : state) {
		mpz_tdiv_qr(q, r, a, b);
		benchmark::DoNotOptimize(q);
	}
	mpz_clears(a, b, q, r, nullptr);
}

} // namespace

BENCHMARK(OursRsaPrivate)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslRsaPrivate)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursRsaPublic)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslRsaPublic)->Unit(benchmark::kMicrosecond);
// Key generation time varies widely with the primes found: medians of single runs.
BENCHMARK(OursRsaKeygen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true);
BENCHMARK(OpensslRsaKeygen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true);
BENCHMARK(OursX25519)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpensslX25519)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursMul)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(GmpMul)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(OursDiv)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(GmpDiv)->Arg(16)->Arg(32)->Arg(64);

BENCHMARK_MAIN();
