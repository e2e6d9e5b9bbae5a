// The configuration document without a window: the file it writes, reading a missing file,
// and stored secrets that could not be read.

#include "app/core/app_document.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/json_io.h"
#include "base/json_tree.h"
#include "devices/forms/device_settings.h"
#include "security/crypto/secret_store.h"
#include "tests/app/core/doc_fixture.h"
#include "tests/app/core/full_cfg.h"

namespace {

// A file read into the document and written again keeps its keys in their order and,
// written a second time from a fresh document, the same bytes; the records that stay with
// the log file and the SQL log are read into them.
TEST(AppDocument, FileRoundTripsWithKeysInOrder)
{
	std::string first;
	{
		DOC_FIXTURE f;
		Json canonical;
		ASSERT_TRUE(ParseJson(kFullCfg, canonical));
		EXPECT_TRUE(f.Load(DumpJson(canonical) + "\n").read);
		EXPECT_FALSE(f.doc.cfg.ShowDevIp);
		EXPECT_EQ(f.doc.cfg.SystemTrayUse, 2);
		EXPECT_FALSE(f.doc.update.EnableAutoCheck);
		EXPECT_EQ(f.doc.update.LastUpdateCheck, 1796083200);
		EXPECT_EQ(f.logPeriod, 2);
		EXPECT_EQ(f.doc.ImageFolder, "/home/u/plans");
		EXPECT_EQ(f.doc.basicCode, "10 x = 1\n20 GOTO 10");
		EXPECT_EQ(f.doc.rules.GetCount(), 1);
		EXPECT_EQ(DeviceList.GetCount(), 1);
		ASSERT_TRUE(f.Save());
		first = ReadWholeFile(f.CfgPath());
	}
	DOC_FIXTURE again;
	EXPECT_TRUE(again.Load(first).read);
	ASSERT_TRUE(again.Save());
	EXPECT_EQ(ReadWholeFile(again.CfgPath()), first);

	Json saved;
	ASSERT_TRUE(ParseJson(first, saved));
	std::vector<std::string> keys;
	for(auto it = saved.begin(); it != saved.end(); ++it)
		keys.push_back(it.key());
	EXPECT_EQ(keys, (std::vector<std::string>{"Cfg", "AppUpdate", "Devices", "MapLayouts", "Discovery", "Networks",
	                                          "SaveLogPeriod", "SaveLogFolder", "ExportLogFolder", "ExportImportFolder",
	                                          "ImageFolder", "Rules", "BasicCode", "Sql"}));
}

TEST(ConfigFile, DefaultsAreWrittenWhenNothingWasStored)
{
	DOC_FIXTURE f;
	ASSERT_TRUE(f.Save());
	Json saved;
	ASSERT_TRUE(ParseJson(ReadWholeFile(f.CfgPath()), saved));
	EXPECT_EQ(saved.size(), 14u);
	EXPECT_EQ(
	    DumpJson(saved["Cfg"], -1),
	    R"({"ShowDevIp":true,"ShowDevCtrlNode":true,"SystemTrayUse":1,"SysTraySingleClick":true,"CheckUpdates":false})");
}

TEST(ConfigFile, MissingFileLeavesDefaultsWithoutACopy)
{
	DOC_FIXTURE f;
	const APP_DOC_LOAD load = f.Load();
	EXPECT_TRUE(f.doc.cfg.ShowDevIp);
	EXPECT_EQ(f.doc.cfg.SystemTrayUse, 1);
	EXPECT_TRUE(load.report.empty());
	EXPECT_FALSE(std::filesystem::exists(f.CfgPath() + ".bad"));
}

// The settings dialog's input: a key entered again replaces the lost one; leaving the field
// empty keeps it.
TEST(SecretLoss, KeyEnteredAgainReplacesTheLostOne)
{
	TEMP_DIR keyDir;
	struct UNUSE {
		std::string folder;
		~UNUSE() { SetSecretStoreFolder(folder); }
	} unuse{keyDir.File("unused")};
	SetSecretStoreFolder(keyDir.Path());
	std::string psk1, psk2;
	ASSERT_TRUE(TheSecretStore().Protect("psk-one", psk1));
	ASSERT_TRUE(TheSecretStore().Protect("psk-two", psk2));
	std::filesystem::remove(keyDir.File("secret.key"));
	SetSecretStoreFolder(keyDir.Path()); // a new run: no key in memory

	Json devices = Json::array();
	for(const auto& [id, psk] : {std::pair{1, psk1}, std::pair{2, psk2}})
		devices.push_back({{"ID", id},
		                   {"Cfg",
		                    {{"Name", "lamp " + std::to_string(id)},
		                     {"IpAdr", "127.0.0.1"},
		                     {"PskKey", psk},
		                     {"PskId", "id"},
		                     {"Tls", true}}},
		                   {"Ctrls", Json::array()}});
	DOC_FIXTURE f;
	const APP_DOC_LOAD load = f.Load(Json{{"Devices", devices}}.dump());
	ASSERT_EQ(DeviceList.GetCount(), 2);
	EXPECT_EQ(load.secretReport.rfind("2 stored secrets could not be read", 0), 0u) << load.secretReport;

	DEVICE_CFG& first = DeviceList.Get(0)->Cfg;
	DEVICE_INPUT input{first.Name, first.IpAdr, first.Description, {}, {}, {}, {}, {}, true, "", "id", true};
	EXPECT_FALSE(ApplyDeviceEdit(first, input).Any);
	input.PskKey = "psk-new";
	EXPECT_TRUE(ApplyDeviceEdit(first, input).Any);
	ASSERT_TRUE(f.Save());

	Json saved;
	ASSERT_TRUE(ParseJson(ReadWholeFile(f.CfgPath()), saved));
	const std::string stored0 = saved["Devices"][0]["Cfg"]["PskKey"].get<std::string>();
	EXPECT_NE(stored0, psk1);
	std::string plain;
	ASSERT_TRUE(TheSecretStore().Reveal(stored0, plain));
	EXPECT_EQ(plain, "psk-new");
	EXPECT_EQ(saved["Devices"][1]["Cfg"]["PskKey"], psk2) << "the other device's key is still kept";
}

} // namespace
