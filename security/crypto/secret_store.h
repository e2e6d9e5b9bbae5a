#pragma once

// Secrets protected for the current user (device PSKs in the configuration file). A
// protected value is written as "prot1:" + base64(nonce || ciphertext || tag): AES-256-GCM
// under a random per-user key kept in a file of mode 0600 in $XDG_DATA_HOME/ferrowick
// (default ~/.local/share/ferrowick). A plain value from an older file still reads, and is
// written protected at the next save. A value that cannot be read (damaged, or made with a
// key that is lost or was replaced) reads as empty and is kept as it was stored, so that the
// next save writes it back unchanged; the store counts such values for one report after the
// file is read. It never stops the reading of the rest of the file. A key file that others
// can read is refused (its secrets then count as unreadable) rather than used.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_io.h"

inline constexpr std::string_view kSecretPrefix = "prot1:";

class SECRET_STORE {
public:
	// `folder` holds the key file; empty: the per-user default above.
	explicit SECRET_STORE(std::string folder = {});
	~SECRET_STORE();
	SECRET_STORE(const SECRET_STORE&) = delete;
	SECRET_STORE& operator=(const SECRET_STORE&) = delete;

	// Protect encrypts `plain` into the "prot1:" form. The key file is created on first
	// use. False (and `error`) when no key can be read or made; `out` is then empty.
	[[nodiscard]] bool Protect(std::string_view plain, std::string& out, std::string* error = nullptr);
	// Reveal gives the secret of a stored value: a "prot1:" value decrypted and checked, any
	// other value as it is. False (and `error`), `out` empty, for a damaged or foreign value.
	[[nodiscard]] bool Reveal(std::string_view stored, std::string& out, std::string* error = nullptr);

	// The key file: <folder>/secret.key.
	std::string KeyPath() const;
	// The per-user default folder.
	static std::string DefaultFolder();

	// The values that could not be read since the last call, and the first reason given.
	struct UNREADABLE {
		int count = 0;
		std::string why;
	};
	void NoteUnreadable(const std::string& why);
	UNREADABLE TakeUnreadable();

private:
	bool LoadOrCreateKey(std::string* error);

	std::string folder_;
	std::mutex lock_;
	bool haveKey_ = false;
	UNREADABLE unreadable_;
	unsigned char key_[32] = {};
};

// The store that SECRET values use; tests point it at a folder of their own.
SECRET_STORE& TheSecretStore();
void SetSecretStoreFolder(const std::string& folder);

// SECRET: a string member stored protected. Reading takes protected and plain values;
// writing always writes the protected form (or "" when it cannot protect: a secret is
// never written in clear; the failure is reported). A stored value that could not be read
// is held in `unread` and written back as it was while `value` stays empty.
struct SECRET {
	SECRET() = default;
	SECRET(std::string plain, std::string stored = {}) : value(std::move(plain)), unread(std::move(stored)) {}

	std::string value;
	std::string unread;
	bool operator==(const SECRET&) const = default;
};

void JsonizeValue(JsonIO& io, SECRET& secret);
