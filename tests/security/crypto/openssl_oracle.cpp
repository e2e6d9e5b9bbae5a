/*
 * Wraps OpenSSL's EVP interface in one-shot calls for AES in GCM, CCM and the plain modes. Each
 * call looks its cipher up by key length, drives a fresh context through the steps EVP expects and
 * shares no state with the next call. The authenticated modes fix the nonce length before the key
 * and nonce go in, then feed associated data, then the text. A step that fails ends the call with
 * false, and the output vectors may already have been written by then.
 */
#include "tests/security/crypto/openssl_oracle.h"

#include <memory>
#include <string>

#include <openssl/evp.h>

namespace {

using CTX = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CTX NewCtx()
{
	return CTX(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
}

// The key length in bytes picks the variant: 16 with "gcm" gives "aes-128-gcm". A length AES does
// not have, such as 20, gives "aes-160-gcm", which the lookup does not find; the callers test for
// that null.
const EVP_CIPHER* Cipher(const std::string& mode, size_t keyLen)
{
	std::string name = "aes-" + std::to_string(keyLen * 8) + "-" + mode;
	return EVP_get_cipherbyname(name.c_str());
}

const unsigned char* Ptr(const BYTES& b)
{
	static const unsigned char kEmpty = 0;
	return b.empty() ? &kEmpty : b.data();
}

} // namespace

bool OsslGcmSeal(const BYTES& key, const BYTES& iv, const BYTES& aad, const BYTES& plain, BYTES& out, BYTES& tag)
{
	const EVP_CIPHER* c = Cipher("gcm", key.size());
	CTX ctx = NewCtx();
	int n = 0;
	// The cipher is set first without key or IV, because the IV length must be known before the IV
	// is read.
	if(!c || iv.empty() || EVP_EncryptInit_ex(ctx.get(), c, nullptr, nullptr, nullptr) != 1 ||
	   EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
	   EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.data()) != 1)
		return false;
	// A null output pointer marks the input as associated data.
	if(!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())) != 1)
		return false;
	out.assign(plain.size(), 0);
	if(!plain.empty() &&
	   EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(), static_cast<int>(plain.size())) != 1)
		return false;
	tag.assign(16, 0);
	// GCM has no padding, so the final step adds no bytes at the end of the text; it completes the
	// tag, which can be fetched only afterwards.
	return EVP_EncryptFinal_ex(ctx.get(), out.data() + out.size(), &n) == 1 &&
	       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
}

bool OsslGcmOpen(const BYTES& key, const BYTES& iv, const BYTES& aad, const BYTES& cipher, const BYTES& tag, BYTES& out)
{
	const EVP_CIPHER* c = Cipher("gcm", key.size());
	CTX ctx = NewCtx();
	int n = 0;
	if(!c || iv.empty() || tag.size() != 16 || EVP_DecryptInit_ex(ctx.get(), c, nullptr, nullptr, nullptr) != 1 ||
	   EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
	   EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.data()) != 1)
		return false;
	if(!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())) != 1)
		return false;
	out.assign(cipher.size(), 0);
	if(!cipher.empty() &&
	   EVP_DecryptUpdate(ctx.get(), out.data(), &n, cipher.data(), static_cast<int>(cipher.size())) != 1)
		return false;
	// The control call takes a non-const pointer, hence the copy.
	BYTES t = tag;
	if(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, t.data()) != 1)
		return false;
	// The tag is compared here, after the text was decrypted into out, so out counts as plaintext
	// only when this returns true.
	return EVP_DecryptFinal_ex(ctx.get(), out.data() + out.size(), &n) == 1;
}

bool OsslCcmSeal(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& plain, size_t tagLen, BYTES& out,
                 BYTES& tag)
{
	const EVP_CIPHER* c = Cipher("ccm", key.size());
	CTX ctx = NewCtx();
	int n = 0;
	// CCM mixes the tag length and the text length into its first block, so both must be known
	// before any data. The null tag pointer sets just the length, and the update with neither
	// input nor output declares the text length.
	if(!c || EVP_EncryptInit_ex(ctx.get(), c, nullptr, nullptr, nullptr) != 1 ||
	   EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_CCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
	   EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_CCM_SET_TAG, static_cast<int>(tagLen), nullptr) != 1 ||
	   EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
	   EVP_EncryptUpdate(ctx.get(), nullptr, &n, nullptr, static_cast<int>(plain.size())) != 1)
		return false;
	if(!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())) != 1)
		return false;
	// A null output would make OpenSSL take the text as associated data.
	out.assign(plain.size() + 16, 0);
	if(EVP_EncryptUpdate(ctx.get(), out.data(), &n, Ptr(plain), static_cast<int>(plain.size())) != 1)
		return false;
	tag.assign(tagLen, 0);
	bool ok = EVP_EncryptFinal_ex(ctx.get(), out.data() + plain.size(), &n) == 1;
	// Drops the 16 spare bytes.
	out.resize(plain.size());
	return ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_CCM_GET_TAG, static_cast<int>(tagLen), tag.data()) == 1;
}

bool OsslCcmOpen(const BYTES& key, const BYTES& nonce, const BYTES& aad, const BYTES& cipher, const BYTES& tag,
                 BYTES& out)
{
	const EVP_CIPHER* c = Cipher("ccm", key.size());
	CTX ctx = NewCtx();
	int n = 0;
	BYTES t = tag;
	// Unlike in GCM, the expected tag goes in before the key and the data.
	if(!c || t.empty() || EVP_DecryptInit_ex(ctx.get(), c, nullptr, nullptr, nullptr) != 1 ||
	   EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_CCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
	   EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_CCM_SET_TAG, static_cast<int>(t.size()), t.data()) != 1 ||
	   EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
	   EVP_DecryptUpdate(ctx.get(), nullptr, &n, nullptr, static_cast<int>(cipher.size())) != 1)
		return false;
	if(!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())) != 1)
		return false;
	out.assign(cipher.size() + 16, 0);
	// CCM checks the tag within this one update, so its result is the verdict and no final step
	// follows.
	bool ok = EVP_DecryptUpdate(ctx.get(), out.data(), &n, Ptr(cipher), static_cast<int>(cipher.size())) == 1;
	out.resize(cipher.size());
	return ok;
}

bool OsslAesMode(const char* mode, bool encrypt, const BYTES& key, const BYTES& iv, const BYTES& in, BYTES& out)
{
	const EVP_CIPHER* c = Cipher(mode, key.size());
	CTX ctx = NewCtx();
	int n = 0, m = 0;
	if(!c || EVP_CipherInit_ex(ctx.get(), c, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
		return false;
	// Without padding, "cbc" needs whole blocks: 20 bytes of input fail in the final step, while
	// "ctr" turns them into 20 bytes.
	EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
	out.assign(in.size() + 16, 0);
	if(EVP_CipherUpdate(ctx.get(), out.data(), &n, Ptr(in), static_cast<int>(in.size())) != 1 ||
	   EVP_CipherFinal_ex(ctx.get(), out.data() + n, &m) != 1)
		return false;
	out.resize(static_cast<size_t>(n + m));
	return true;
}
