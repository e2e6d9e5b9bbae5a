// AES-128-CCM with an 8-byte tag (the device suite) on records of 64, 256 and 1,024
// bytes: 12-byte nonce, 13-byte associated data, in place; ours beside OpenSSL's EVP.

#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "security/crypto/aes.h"

namespace {

void Ours(benchmark::State& state)
{
	std::vector<std::uint8_t> key(16, 1), nonce(12, 2), aad(13, 3), buf(state.range(0) + 8, 4);
	AES aes;
	aes.SetMode(kAesCcm);
	// The key is set once, before the timed loop, so an iteration measures the nonce, the
	// associated data and the record.
	aes.SetKey(key.data(), 128);
	for(auto _ : state) {
		aes.SetTagLength(8);
		aes.SetNonce(nonce.data(), 12);
		aes.SetAAD(aad.data(), 13);
		aes.Encrypt(buf.data(), buf.data(), static_cast<std::uint32_t>(state.range(0)));
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OpenSsl(benchmark::State& state)
{
	// The 8 bytes beyond the payload take the tag: an argument of 64 gives a 72-byte buffer, with
	// the tag at offset 64.
	std::vector<std::uint8_t> key(16, 1), nonce(12, 2), aad(13, 3), buf(state.range(0) + 8, 4);
	const int len = static_cast<int>(state.range(0));
	EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
	EVP_EncryptInit_ex(ctx, EVP_aes_128_ccm(), nullptr, nullptr, nullptr);
	// Both lengths go in before the key and nonce, because CCM setup uses them; OpenSSL would
	// otherwise assume a 7-byte nonce and a 12-byte tag.
	EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_CCM_SET_IVLEN, 12, nullptr);
	EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_CCM_SET_TAG, 8, nullptr);
	EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr);
	int n = 0;
	for(auto _ : state) {
		EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data());
		// With null input and output this call only announces the payload length. CCM
		// authenticates that length in its first block, so it must come before the associated
		// data.
		EVP_EncryptUpdate(ctx, nullptr, &n, nullptr, len);
		EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), 13);
		EVP_EncryptUpdate(ctx, buf.data(), &n, buf.data(), len);
		EVP_EncryptFinal_ex(ctx, buf.data() + len, &n);
		EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_CCM_GET_TAG, 8, buf.data() + len);
		benchmark::DoNotOptimize(buf.data());
	}
	EVP_CIPHER_CTX_free(ctx);
	// Counts payload only: a 64-byte record adds 64, without its 13 associated bytes or its tag.
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(Ours)->Name("ccm128_8_seal/ours")->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(OpenSsl)->Name("ccm128_8_seal/openssl")->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_MAIN();
