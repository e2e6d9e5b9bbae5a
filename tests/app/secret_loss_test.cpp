// Stored device keys whose secret key is gone or cannot be trusted: nothing in the file may
// change and the log says so once. (A key entered again: tests/app/core/app_document_test.cpp.)

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "security/crypto/secret_store.h"
#include "tests/app/app_fixture.h"

namespace {

// Three texts are protected through the process-wide secret store, the key file is then damaged in
// one of three ways, and an application is opened, started and saved on a configuration holding
// the protected forms. KEYS owns the temporary folder and keeps those forms, so that StoredKeys
// can compare them with the saved file, while Matching picks the report out of the log. The order
// matters: protecting comes before the damage, and the store is pointed at the folder again before
// the application opens.
struct KEYS {
	TEMP_DIR dir;
	std::string psk1, reg1, psk2; // the stored ("prot1:") forms

	KEYS()
	{
		SetSecretStoreFolder(dir.Path());
		EXPECT_TRUE(TheSecretStore().Protect("psk-one", psk1));
		EXPECT_TRUE(TheSecretStore().Protect("reg-one", reg1));
		EXPECT_TRUE(TheSecretStore().Protect("psk-two", psk2));
	}
	// Moves the shared store off this folder while dir still exists, since members are destroyed
	// only after this body has run.
	~KEYS() { SetSecretStoreFolder(dir.File("unused")); }
	std::string KeyFile() const { return dir.File("secret.key"); }

	std::string Cfg() const
	{
		Json devices = Json::array();
		auto device = [&](int id, const std::string& psk, const std::string& reg) {
			devices.push_back({{"ID", id},
			                   {"Cfg",
			                    {{"Name", "lamp " + std::to_string(id)},
			                     {"IpAdr", "127.0.0.1"},
			                     {"PskKey", psk},
			                     {"PskId", "id"},
			                     {"Tls", true}}},
			                   {"RegPskKey", reg},
			                   {"RegPskId", reg.empty() ? "" : "gw"},
			                   {"Ctrls", Json::array()}});
		};
		device(1, psk1, reg1);
		// The two devices use three protected forms between them, which is the 3 the log line must
		// count.
		device(2, psk2, "");
		return Json{{"Devices", devices}}.dump();
	}
};

// The four stored values of the saved file, in order.
std::vector<std::string> StoredKeys(const std::string& path)
{
	Json j;
	EXPECT_TRUE(ParseJson(ReadWholeFile(path), j));
	std::vector<std::string> keys;
	for(const Json& d : j["Devices"]) {
		keys.push_back(d["Cfg"]["PskKey"].get<std::string>());
		keys.push_back(d["RegPskKey"].get<std::string>());
	}
	return keys;
}

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part)
{
	std::vector<std::string> out;
	for(const std::string& l : lines)
		if(l.find(part) != std::string::npos)
			out.push_back(l);
	return out;
}

TEST(SecretLoss, UnreadableKeysAreKeptByteForByteAndReportedOnce)
{
	struct CASE {
		const char* name;
		void (*lose)(const std::string& keyFile);
		const char* why; // part of the reason given
	} cases[] = {
	    {"key file deleted", [](const std::string& k) { std::filesystem::remove(k); }, "another key"},
	    {"key file replaced",
	     [](const std::string& k) {
		     std::filesystem::remove(k);
		     WriteWholeFile(k, std::string(32, 'x'));
		     // Mode 0600 keeps other users out, so this case fails on the key's content and not on
		     // the permissions the third case tests.
		     chmod(k.c_str(), 0600);
	     },
	     "another key"},
	    {"key file readable by others", [](const std::string& k) { chmod(k.c_str(), 0644); }, "other users"},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		// Declared before the fixture, so the folder and the store setting outlast the
		// application.
		KEYS keys;
		c.lose(keys.KeyFile());
		SetSecretStoreFolder(keys.dir.Path()); // a new run: no key in memory

		APP_FIXTURE f;
		APP& app = f.Open(keys.Cfg());
		ASSERT_EQ(DeviceList.GetCount(), 2);
		EXPECT_EQ(DeviceList.Get(0)->Cfg.PskKey, "");
		app.Startup();
		ASSERT_TRUE(app.SaveCfg());

		EXPECT_EQ(StoredKeys(f.CfgPath()), (std::vector<std::string>{keys.psk1, keys.reg1, keys.psk2, ""}));
		std::vector<std::string> said = Matching(f.LogLines(), "could not be read");
		ASSERT_EQ(said.size(), 1u);
		// rfind with position 0 matches only at the start of the line, so this is a prefix test.
		EXPECT_EQ(said[0].rfind("Failure|3 stored secrets could not be read", 0), 0u) << said[0];
		EXPECT_NE(said[0].find(c.why), std::string::npos) << said[0];
	}
}

} // namespace
