#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/json_tree.h"
#include "base/shell.h"
#include "security/crypto/secret_store.h"
#include "tests/support/recording_shell.h"
#include "tests/support/temp_dir.h"

namespace {

// A record with one secret member, as the device record keeps its PSK.
struct RECORD {
	std::string Name;
	SECRET PskKey;
	int Port = 0;
	void Jsonize(JsonIO& io) { io("Name", Name)("PskKey", PskKey)("Port", Port); }
};

class SecretStore : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetSecretStoreFolder(dir.File("data/ferrowick"));
		shell.SaveResult = false;
		SetShell(&shell);
	}
	void TearDown() override
	{
		SetShell(nullptr);
		SetSecretStoreFolder(dir.File("unused"));
	}

	std::string Save(RECORD r) { return DumpJson(StoreAsJson(r)); }
	RECORD Load(const std::string& text)
	{
		Json j;
		EXPECT_TRUE(ParseJson(text, j));
		RECORD r;
		EXPECT_TRUE(LoadFromJson(r, j));
		return r;
	}

	TEMP_DIR dir;
	RECORDING_SHELL shell;
};

TEST_F(SecretStore, WrittenProtectedAndReadBack)
{
	const std::string psk = "0123456789abcdef-super-secret";
	std::string text = Save({"lamp", {psk}, 5684});
	EXPECT_EQ(text.find(psk), std::string::npos) << text;
	EXPECT_EQ(text.find("super"), std::string::npos);
	EXPECT_NE(text.find("\"PskKey\": \"prot1:"), std::string::npos) << text;
	RECORD back = Load(text);
	EXPECT_EQ(back.PskKey.value, psk);
	EXPECT_EQ(back.Port, 5684);
	// Each save draws a fresh nonce: the same secret never gives the same text twice.
	EXPECT_NE(Save({"lamp", {psk}, 5684}), text);
	EXPECT_TRUE(shell.Lines.empty());
}

TEST_F(SecretStore, MissingKeyFileIsCreatedOwnerOnly)
{
	const std::string key = dir.File("data/ferrowick/secret.key");
	struct stat st;
	ASSERT_NE(0, stat(key.c_str(), &st));
	Save({"lamp", {"k"}, 1});
	ASSERT_EQ(0, stat(key.c_str(), &st));
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_EQ(st.st_size, 32);
	ASSERT_EQ(0, stat(dir.File("data/ferrowick").c_str(), &st));
	EXPECT_EQ(st.st_mode & 0777, 0700u);
	// The key persists: a second store on the same folder reads what the first wrote.
	std::string stored;
	ASSERT_TRUE(TheSecretStore().Protect("again", stored));
	SECRET_STORE other(dir.File("data/ferrowick"));
	std::string plain;
	ASSERT_TRUE(other.Reveal(stored, plain));
	EXPECT_EQ(plain, "again");
}

// A plain value from an older file reads as it is and is written protected next time.
TEST_F(SecretStore, PlainValueStillReads)
{
	RECORD r = Load(R"({"Name": "old", "PskKey": "plainpsk", "Port": 7})");
	EXPECT_EQ(r.PskKey.value, "plainpsk");
	std::string text = Save(r);
	EXPECT_EQ(text.find("plainpsk"), std::string::npos);
	EXPECT_EQ(Load(text).PskKey.value, "plainpsk");
}

// Damaged values read as empty and the rest of the record still loads. Each is kept as it
// was stored and written back unchanged while no new value is set; the store counts them
// for one report instead of a log line each.
TEST_F(SecretStore, DamagedValuesReadEmptyAreKeptAndCounted)
{
	std::string good = Save({"lamp", {"secret"}, 9});
	Json j;
	ASSERT_TRUE(ParseJson(good, j));
	const std::string stored = j["PskKey"].get<std::string>();
	std::string flipped = stored;
	// A character in the middle: every one of its bits is data (near the end some are padding).
	const size_t at = flipped.size() / 2;
	flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
	std::string otherKey;
	{
		TEMP_DIR elsewhere;
		SECRET_STORE foreign(elsewhere.Path());
		ASSERT_TRUE(foreign.Protect("secret", otherKey));
	}
	struct CASE {
		const char* name;
		std::string value;
	} cases[] = {
	    {"tampered ciphertext", flipped}, {"truncated", stored.substr(0, stored.size() - 8)},
	    {"bad base64", "prot1:***"},      {"too short for nonce and tag", "prot1:AAAA"},
	    {"empty body", "prot1:"},         {"made with another key", otherKey},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		shell.Lines.clear();
		j["PskKey"] = c.value;
		RECORD r;
		r.PskKey.value = "previous";
		EXPECT_TRUE(LoadFromJson(r, j));
		EXPECT_EQ(r.PskKey.value, "");
		EXPECT_EQ(r.PskKey.unread, c.value);
		EXPECT_EQ(r.Port, 9) << "the rest of the record is read";
		EXPECT_TRUE(shell.Lines.empty());
		SECRET_STORE::UNREADABLE u = TheSecretStore().TakeUnreadable();
		EXPECT_EQ(u.count, 1);
		EXPECT_FALSE(u.why.empty());
		EXPECT_EQ(TheSecretStore().TakeUnreadable().count, 0) << "taken once";

		Json saved;
		ASSERT_TRUE(ParseJson(Save(r), saved));
		EXPECT_EQ(saved["PskKey"], c.value) << "written back as it was stored";
		r.PskKey.value = "entered again";
		ASSERT_TRUE(ParseJson(Save(r), saved));
		EXPECT_EQ(Load(DumpJson(saved)).PskKey.value, "entered again") << "a new value replaces it";
	}
}

// A key file that other users can read is not used: the values it protects count as
// unreadable and are kept, and no new secret is protected with it.
TEST_F(SecretStore, KeyFileReadableByOthersIsRefused)
{
	const std::string stored = Json::parse(Save({"lamp", {"secret"}, 9}))["PskKey"].get<std::string>();
	const std::string key = TheSecretStore().KeyPath();
	ASSERT_EQ(chmod(key.c_str(), 0644), 0);
	SetSecretStoreFolder(dir.File("data/ferrowick"));

	RECORD r = Load(Json{{"Name", "lamp"}, {"PskKey", stored}, {"Port", 9}}.dump());
	EXPECT_EQ(r.PskKey.value, "");
	SECRET_STORE::UNREADABLE u = TheSecretStore().TakeUnreadable();
	EXPECT_EQ(u.count, 1);
	EXPECT_NE(u.why.find("other users"), std::string::npos) << u.why;
	std::string out;
	EXPECT_FALSE(TheSecretStore().Protect("new", out));

	ASSERT_EQ(chmod(key.c_str(), 0600), 0);
	SetSecretStoreFolder(dir.File("data/ferrowick"));
	EXPECT_EQ(Load(Json{{"Name", "lamp"}, {"PskKey", stored}, {"Port", 9}}.dump()).PskKey.value, "secret");
}

// A key file that cannot be made: the secret is not written in clear, and that is reported.
TEST_F(SecretStore, UnprotectableSecretIsNotWrittenInClear)
{
	WriteWholeFile(dir.File("blocker"), "a file where the folder should be");
	SetSecretStoreFolder(dir.File("blocker/ferrowick"));
	std::string text = Save({"lamp", {"topsecret"}, 1});
	EXPECT_EQ(text.find("topsecret"), std::string::npos);
	EXPECT_NE(text.find("\"PskKey\": \"\""), std::string::npos);
	ASSERT_EQ(shell.Lines.size(), 1u);
	EXPECT_NE(shell.Texts()[0].find("|Failure|"), std::string::npos);
}

TEST(SecretStoreFolder, FollowsXdgDataHome)
{
	const char* old = std::getenv("XDG_DATA_HOME");
	std::string saved = old ? old : "";
	setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
	EXPECT_EQ(SECRET_STORE::DefaultFolder(), "/tmp/xdg-test/ferrowick");
	setenv("XDG_DATA_HOME", "relative/ignored", 1);
	EXPECT_EQ(SECRET_STORE::DefaultFolder(), std::string(std::getenv("HOME")) + "/.local/share/ferrowick");
	if(old)
		setenv("XDG_DATA_HOME", saved.c_str(), 1);
	else
		unsetenv("XDG_DATA_HOME");
}

} // namespace
