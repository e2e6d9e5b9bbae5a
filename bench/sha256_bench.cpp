// SHA-256, SHA-512 and HMAC-SHA256 on 64-byte and 16 KiB messages, ours beside OpenSSL's EVP
// (a reused digest context with the digest fetched once; a reused MAC context given the key
// for every message, as our one-shot HMAC takes it).

#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include "security/crypto/hmac.h"
#include "security/crypto/sha256.h"
#include "security/crypto/sha512.h"

namespace {

template <void (*Digest)(std::uint8_t*, const void*, std::uint32_t)>
void OursDigest(benchmark::State& state)
{
	std::vector<std::uint8_t> msg(state.range(0), 1), out(64);
	for(auto _ : state) {
		Digest(out.data(), msg.data(), static_cast<std::uint32_t>(msg.size()));
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OpenSslDigest(benchmark::State& state, const char* name)
{
	std::vector<std::uint8_t> msg(state.range(0), 1), out(64);
	// Fetched once, so the loop measures hashing rather than the provider look-up.
	EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
	EVP_MD_CTX* ctx = EVP_MD_CTX_new();
	unsigned n = 0;
	for(auto _ : state) {
		EVP_DigestInit_ex(ctx, md, nullptr);
		EVP_DigestUpdate(ctx, msg.data(), msg.size());
		EVP_DigestFinal_ex(ctx, out.data(), &n);
		benchmark::DoNotOptimize(out.data());
	}
	EVP_MD_CTX_free(ctx);
	EVP_MD_free(md);
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OursHmac(benchmark::State& state)
{
	std::vector<std::uint8_t> key(32, 7), msg(state.range(0), 1), out(32);
	for(auto _ : state) {
		HmacSha256(out.data(), msg.data(), static_cast<std::uint32_t>(msg.size()), key.data(), 32);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OpenSslHmac(benchmark::State& state)
{
	std::vector<std::uint8_t> key(32, 7), msg(state.range(0), 1), out(32);
	EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
	EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
	char digest[] = "SHA256";
	OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
	                       OSSL_PARAM_construct_end()};
	size_t n = 0;
	EVP_MAC_CTX_set_params(ctx, params); // the digest once; each message sets only the key
	for(auto _ : state) {
		EVP_MAC_init(ctx, key.data(), key.size(), nullptr);
		EVP_MAC_update(ctx, msg.data(), msg.size());
		EVP_MAC_final(ctx, out.data(), &n, out.size());
		benchmark::DoNotOptimize(out.data());
	}
	EVP_MAC_CTX_free(ctx);
	EVP_MAC_free(mac);
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(OursDigest<Sha256>)->Name("sha256/ours")->Arg(64)->Arg(16384);
BENCHMARK_CAPTURE(OpenSslDigest, sha256, "SHA256")->Name("sha256/openssl")->Arg(64)->Arg(16384);
BENCHMARK(OursDigest<Sha512>)->Name("sha512/ours")->Arg(64)->Arg(16384);
BENCHMARK_CAPTURE(OpenSslDigest, sha512, "SHA512")->Name("sha512/openssl")->Arg(64)->Arg(16384);
BENCHMARK(OursHmac)->Name("hmac_sha256/ours")->Arg(64)->Arg(16384);
BENCHMARK(OpenSslHmac)->Name("hmac_sha256/openssl")->Arg(64)->Arg(16384);
BENCHMARK_MAIN();
