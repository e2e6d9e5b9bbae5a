// AES-128-GCM sealing one TLS record at a time (12-byte nonce, 13-byte associated data,
// in place), ours beside OpenSSL's EVP, in bytes per second.

#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "security/crypto/gcm.h"

namespace {

void Ours(benchmark::State& state)
{
	std::vector<std::uint8_t> key(16, 1), nonce(12, 2), aad(13, 3), buf(state.range(0), 4), tag(16);
	GCM gcm;
	gcm.SetKey(key.data(), 128);
	for(auto _ : state) {
		gcm.SetIV(nonce.data(), 12);
		// GCM hashes the associated data ahead of the ciphertext, so it is supplied before
		// Encrypt.
		gcm.SetAAD(aad.data(), 13);
		gcm.Encrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(buf.size()));
		gcm.Finish(tag.data());
		benchmark::DoNotOptimize(tag.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OpenSsl(benchmark::State& state)
{
	std::vector<std::uint8_t> key(16, 1), nonce(12, 2), aad(13, 3), buf(state.range(0), 4), tag(16);
	EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
	// No nonce length is set, since 12 bytes is the GCM default in OpenSSL.
	EVP_EncryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, key.data(), nullptr);
	int n = 0;
	for(auto _ : state) {
		// The null cipher and key keep the expanded key in the context; only the nonce is renewed
		// for the next record.
		EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data());
		EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), 13);
		EVP_EncryptUpdate(ctx, buf.data(), &n, buf.data(), static_cast<int>(buf.size()));
		// For GCM this writes no bytes to buf. It completes the tag, so it has to run before the
		// tag is read.
		EVP_EncryptFinal_ex(ctx, buf.data(), &n);
		EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
		benchmark::DoNotOptimize(tag.data());
	}
	EVP_CIPHER_CTX_free(ctx);
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// 16384 bytes is the largest plaintext a TLS record carries; 1024 gives the fixed cost per record
// more weight.
BENCHMARK(Ours)->Name("gcm128_seal/ours")->Arg(16384)->Arg(1024);
BENCHMARK(OpenSsl)->Name("gcm128_seal/openssl")->Arg(16384)->Arg(1024);
BENCHMARK_MAIN();
