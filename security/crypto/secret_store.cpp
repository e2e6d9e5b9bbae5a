/*
 * Keeps secret settings encrypted in JSON, under a random AES-256 key held in a file of its own.
 * Saving a SECRET runs Protect, which yields a prefix and the base64 of nonce, ciphertext and tag;
 * loading runs Reveal, which undoes this. Both go through one process-wide store that reads or
 * creates the key on first use and guards it with a mutex. Text that cannot be decrypted is kept
 * and written back on the next save, and the failure is counted for TakeUnreadable.
 */
#include "security/crypto/secret_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/shell.h"
#include "security/crypto/const_time.h"
#include "security/crypto/gcm.h"
#include "security/crypto/random_state.h"

namespace {

constexpr size_t kNonceLen = 12;
constexpr size_t kKeyLen = 32;
// The version prefix is bound to every value as associated data.
constexpr std::string_view kAad = "prot1";

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(std::span<const std::uint8_t> in)
{
	std::string out;
	out.reserve((in.size() + 2) / 3 * 4);
	for(size_t i = 0; i < in.size(); i += 3) {
		// Three bytes fill 24 bits, cut into four 6-bit digits. The single byte 0x4D gives v =
		// 0x4D0000, digits 19 and 16, and so "TQ==".
		std::uint32_t v = std::uint32_t(in[i]) << 16;
		if(i + 1 < in.size())
			v |= std::uint32_t(in[i + 1]) << 8;
		if(i + 2 < in.size())
			v |= in[i + 2];
		out += kB64[v >> 18 & 63];
		out += kB64[v >> 12 & 63];
		out += i + 1 < in.size() ? kB64[v >> 6 & 63] : '=';
		out += i + 2 < in.size() ? kB64[v & 63] : '=';
	}
	return out;
}

// Strict RFC 4648 base64: whole quanta, padding only at the end, no other characters.
bool FromBase64(std::string_view in, std::vector<std::uint8_t>& out)
{
	out.clear();
	if(in.size() % 4 != 0)
		return false;
	for(size_t i = 0; i < in.size(); i += 4) {
		std::uint32_t v = 0;
		int pad = 0;
		for(int j = 0; j < 4; j++) {
			char c = in[i + j];
			// strchr would also find the terminating NUL of kB64, so a NUL character is ruled out
			// first.
			const char* p = c ? std::strchr(kB64, c) : nullptr;
			if(c == '=' && i + 4 == in.size() && j >= 2) {
				pad++;
				// Padding still shifts in six zero bits, so the decoded bytes sit at the same
				// places in v whatever the padding. Once pad is set, a further digit is refused:
				// "TQ=A" fails.
				v <<= 6;
				continue;
			}
			if(!p || pad > 0)
				return false;
			v = v << 6 | static_cast<std::uint32_t>(p - kB64);
		}
		out.push_back(static_cast<std::uint8_t>(v >> 16));
		if(pad < 2)
			out.push_back(static_cast<std::uint8_t>(v >> 8));
		if(pad < 1)
			out.push_back(static_cast<std::uint8_t>(v));
	}
	return true;
}

void SetError(std::string* error, const std::string& why)
{
	if(error)
		*error = why;
}

// Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b". EEXIST is also what a plain
// file gives, hence the directory check at the end.
bool MakeFolder(const std::string& folder)
{
	// Every missing parent, owner-only for the ones we create.
	for(size_t pos = 1; pos <= folder.size(); pos++)
		if(pos == folder.size() || folder[pos] == '/') {
			std::string part = folder.substr(0, pos);
			if(mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
				return false;
		}
	struct stat st;
	return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

SECRET_STORE::SECRET_STORE(std::string folder) : folder_(folder.empty() ? DefaultFolder() : std::move(folder)) {}

SECRET_STORE::~SECRET_STORE()
{
	SecureWipe(key_, sizeof key_);
}

std::string SECRET_STORE::DefaultFolder()
{
	// A relative XDG_DATA_HOME is ignored. Without a usable HOME the folder lies under the current
	// directory.
	const char* data = std::getenv("XDG_DATA_HOME");
	if(data && data[0] == '/')
		return std::string(data) + "/ferrowick";
	const char* home = std::getenv("HOME");
	return std::string(home && home[0] ? home : ".") + "/.local/share/ferrowick";
}

std::string SECRET_STORE::KeyPath() const
{
	return folder_ + "/secret.key";
}

// Reads the key file, or creates it with a fresh random key. The new file is written
// under a temporary name and linked into place, so two processes starting at once agree
// on one key instead of overwriting each other's.
bool SECRET_STORE::LoadOrCreateKey(std::string* error)
{
	// The caller holds lock_. After the first success the file is not read again, so a later
	// change to it goes unnoticed by this object.
	if(haveKey_)
		return true;
	const std::string path = KeyPath();
	std::string data;
	if(!LoadFile(path, data)) {
		if(!MakeFolder(folder_)) {
			SetError(error, "cannot create the folder " + folder_ + ": " + std::strerror(errno));
			return false;
		}
		std::uint8_t fresh[kKeyLen];
		RandomBytes(RandomState, fresh);
		std::string tmp = path + ".XXXXXX";
		int fd = mkstemp(tmp.data()); // mode 0600
		// The bytes are written and synced before the link, so the final name cannot show a
		// half-written key.
		bool ok = fd >= 0 && fchmod(fd, 0600) == 0 && write(fd, fresh, kKeyLen) == static_cast<ssize_t>(kKeyLen) &&
		          fsync(fd) == 0;
		if(fd >= 0)
			ok = close(fd) == 0 && ok;
		// Unlike rename, link fails with EEXIST when the name is taken, so an existing key is not
		// replaced, even one that LoadFile could not read.
		int linked = ok ? link(tmp.c_str(), path.c_str()) : -1;
		int linkErrno = errno;
		if(fd >= 0)
			unlink(tmp.c_str());
		SecureWipe(fresh, sizeof fresh);
		if(!ok || (linked != 0 && linkErrno != EEXIST)) {
			SetError(error, "cannot create the key file " + path + ": " + std::strerror(ok ? linkErrno : errno));
			return false;
		}
		// Reading back, instead of using `fresh`, gives the process that lost the race the
		// winner's key.
		if(!LoadFile(path, data)) {
			SetError(error, "cannot read the key file " + path);
			return false;
		}
	}
	struct stat st;
	// Any group or other permission bit refuses the key: mode 0640 leaves 040 and fails, 0600
	// leaves 0.
	if(stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
		SecureWipe(data.data(), data.size());
		SetError(error, Format("the key file %s can be read by other users (mode %04o) and is not used", path,
		                       static_cast<unsigned>(st.st_mode & 07777)));
		return false;
	}
	if(data.size() != kKeyLen) {
		SecureWipe(data.data(), data.size());
		SetError(error, "the key file " + path + " is damaged");
		return false;
	}
	std::memcpy(key_, data.data(), kKeyLen);
	SecureWipe(data.data(), data.size());
	haveKey_ = true;
	return true;
}

bool SECRET_STORE::Protect(std::string_view plain, std::string& out, std::string* error)
{
	out.clear();
	std::lock_guard<std::mutex> guard(lock_);
	if(!LoadOrCreateKey(error))
		return false;
	// The layout is nonce, ciphertext, tag: a 5-byte value takes 12 + 5 + 16 = 33 bytes, or 44
	// base64 characters.
	std::vector<std::uint8_t> blob(kNonceLen + plain.size() + kGcmTagLen);
	// GCM must not see a nonce twice under one key, so each call draws a new one; equal values
	// therefore give different stored texts.
	RandomBytes(RandomState, std::span<std::uint8_t>(blob.data(), kNonceLen));
	GCM gcm;
	// These results need no check of their own: a refused key or IV fails the message, and Seal
	// then returns false.
	gcm.SetKey(key_, kKeyLen * 8);
	gcm.SetIV(blob.data(), kNonceLen);
	gcm.SetAAD(reinterpret_cast<const std::uint8_t*>(kAad.data()), static_cast<std::uint32_t>(kAad.size()));
	if(!gcm.Seal(reinterpret_cast<const std::uint8_t*>(plain.data()), blob.data() + kNonceLen,
	             static_cast<std::uint32_t>(plain.size()), blob.data() + kNonceLen + plain.size())) {
		SetError(error, "cannot encrypt the value");
		return false;
	}
	out = std::string(kSecretPrefix) + ToBase64(blob);
	return true;
}

bool SECRET_STORE::Reveal(std::string_view stored, std::string& out, std::string* error)
{
	out.clear();
	if(stored.substr(0, kSecretPrefix.size()) != kSecretPrefix) {
		out = stored; // a plain value from an older file
		return true;
	}
	std::vector<std::uint8_t> blob;
	// The smallest valid blob is 28 bytes, an empty value. This check also keeps the subtraction
	// for len from wrapping.
	if(!FromBase64(stored.substr(kSecretPrefix.size()), blob) || blob.size() < kNonceLen + kGcmTagLen) {
		SetError(error, "the protected value is damaged");
		return false;
	}
	std::lock_guard<std::mutex> guard(lock_);
	if(!LoadOrCreateKey(error))
		return false;
	const std::uint32_t len = static_cast<std::uint32_t>(blob.size() - kNonceLen - kGcmTagLen);
	std::string plain(len, '\0');
	GCM gcm;
	gcm.SetKey(key_, kKeyLen * 8);
	gcm.SetIV(blob.data(), kNonceLen);
	// Must be the same associated data as in Protect, or the tag does not match.
	gcm.SetAAD(reinterpret_cast<const std::uint8_t*>(kAad.data()), static_cast<std::uint32_t>(kAad.size()));
	if(!gcm.Open(blob.data() + kNonceLen, reinterpret_cast<std::uint8_t*>(plain.data()), len,
	             blob.data() + kNonceLen + len)) {
		SetError(error, "the protected value is damaged or was made with another key");
		return false;
	}
	out = std::move(plain);
	return true;
}

void SECRET_STORE::NoteUnreadable(const std::string& why)
{
	std::lock_guard<std::mutex> guard(lock_);
	// Only the first reason is kept; later failures just raise the count.
	if(unreadable_.count++ == 0)
		unreadable_.why = why;
}

SECRET_STORE::UNREADABLE SECRET_STORE::TakeUnreadable()
{
	std::lock_guard<std::mutex> guard(lock_);
	// Fetching and resetting under one lock means a failure noted meanwhile is neither lost nor
	// reported twice.
	return std::exchange(unreadable_, {});
}

namespace {

std::mutex storeLock;
std::unique_ptr<SECRET_STORE> store;

} // namespace

SECRET_STORE& TheSecretStore()
{
	std::lock_guard<std::mutex> guard(storeLock);
	if(!store)
		store = std::make_unique<SECRET_STORE>();
	return *store;
}

void SetSecretStoreFolder(const std::string& folder)
{
	std::lock_guard<std::mutex> guard(storeLock);
	// Destroys the previous store with its key and noted failures, so references from
	// TheSecretStore must not be in use across this call.
	store = std::make_unique<SECRET_STORE>(folder);
}

void JsonizeValue(JsonIO& io, SECRET& secret)
{
	std::string text;
	std::string error;
	if(io.IsLoading()) {
		// A changed count means the text itself could not be read; the secret then stays as it
		// was.
		const size_t failed = io.FailCount();
		JsonizeValue(io, text);
		if(io.FailCount() != failed)
			return;
		secret.unread.clear();
		if(!TheSecretStore().Reveal(text, secret.value, &error)) {
			// Kept as stored: the key may come back, and the user may still have a copy.
			secret.unread = std::move(text);
			TheSecretStore().NoteUnreadable(error);
		}
		return;
	}
	// An empty value may stand for a secret that could not be decrypted, so its stored text is
	// written back unchanged. A newly set value takes precedence over it.
	if(secret.value.empty())
		text = secret.unread;
	else if(!TheSecretStore().Protect(secret.value, text, &error)) {
		Log(kAppLogSource, "Failure", "A secret setting could not be protected and was not saved: " + error);
		// Falls back to the earlier unreadable text, or to nothing; the plain value is not
		// written.
		text = secret.unread;
	}
	JsonizeValue(io, text);
}
