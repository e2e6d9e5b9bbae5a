/*
 * Checks how a release catalogue is parsed, compared with a running version and kept in a file,
 * and how an installer's save name is derived. Catalogue text goes through Parse into Products,
 * and CompareVersions turns that list into a message, a file and an error flag. AddOrReplace
 * updates the file at the given path, which LoadFile then reads back.
 */
#include "app/core/update_catalogue.h"

#include <gtest/gtest.h>

#include "tests/app/core/catalogue_texts.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(UpdateCatalogue, ComparisonGivesThePartsOffer)
{
	struct CASE {
		const char* name;
		std::string catalogue;
		std::string message;
		std::string file;
		bool error;
	};
	// A matching entry for version 1 settles the answer by its revision: 1.7 beats 1.4 although
	// 2.1 stands first in the list. Without such an entry the first match decides alone, so 0.9
	// followed by 2.1 offers nothing.
	const CASE cases[] = {
	    {"newer revision of the running version",
	     Catalogue({Entry("F", 2, 1, "LinuxOS", "v2.deb"), Entry("F", 1, 7, "LinuxOS", "r7.deb")}), kNewRevision,
	     "r7.deb", false},
	    {"same revision", Catalogue({Entry("F", 1, 4, "LinuxOS", "same.deb")}), kLatest, "", false},
	    {"lower revision", Catalogue({Entry("F", 1, 2, "LinuxOS", "old.deb")}), kLatest, "", false},
	    {"running version listed: a newer version elsewhere is not offered",
	     Catalogue({Entry("F", 1, 4, "LinuxOS", "a"), Entry("F", 2, 1, "LinuxOS", "b")}), kLatest, "", false},
	    {"newer version", Catalogue({Entry("F", 2, 1, "LinuxOS", "v2.deb")}), kNewVersion, "v2.deb", false},
	    {"only the first entry of the product counts",
	     Catalogue({Entry("F", 0, 9, "LinuxOS", "a"), Entry("F", 2, 1, "LinuxOS", "b")}), kLatest, "", false},
	    {"older version", Catalogue({Entry("F", 0, 9, "LinuxOS", "old.deb")}), kLatest, "", false},
	    {"other operating system only", Catalogue({Entry("F", 2, 1, "WinOS", "setup.exe")}), kNoInfo, "", true},
	    {"other product only", Catalogue({Entry("G", 2, 1, "LinuxOS", "g.deb")}), kNoInfo, "", true},
	    {"PID of several characters", Catalogue({Entry("FX", 2, 1, "LinuxOS", "v2.deb")}), kNewVersion, "v2.deb",
	     false},
	};
	for(const CASE& c : cases) {
		SCOPED_TRACE(c.name);
		UPDATE_PRODUCTS products;
		ASSERT_TRUE(products.Parse(c.catalogue));
		UPDATE_OFFER offer = CompareVersions(products, 'F', "LinuxOS", 1, 4);
		EXPECT_EQ(offer.Message, c.message);
		EXPECT_EQ(offer.InstallerFile, c.file);
		EXPECT_EQ(offer.Error, c.error);
	}
}

TEST(UpdateCatalogue, MalformedRepliesYieldNoEntries)
{
	// Valid JSON fails too when its shape is wrong, when the product list is empty, or when a
	// version is text or, like 1e40, too large for an integer.
	const char* replies[] = {
	    "",
	    "not json",
	    "[1, 2]",
	    R"({"Products": []})",
	    R"({"Items": []})",
	    R"({"Products": {"Name": "x"}})",
	    R"({"Products": [{"Name": "x", "Version": "one"}]})",
	    R"({"Products": [{"Version": 1e40}]})",
	};
	for(const char* reply : replies) {
		SCOPED_TRACE(reply);
		UPDATE_PRODUCTS products;
		EXPECT_FALSE(products.Parse(reply));
		EXPECT_TRUE(products.Products.empty());
	}
	// Fields may be absent and an empty PID is accepted as the character 0. A longer one counts by
	// its first character, which is why "FX" matched 'F' above.
	UPDATE_PRODUCTS products;
	ASSERT_TRUE(products.Parse(R"({"Products": [{"PID": "", "Version": 3}]})"));
	EXPECT_EQ(products.Products[0].PID, 0);
	EXPECT_EQ(products.Products[0].Version, 3);
}

TEST(UpdateCatalogue, CatalogueFileKeepsOrderAndReplacesByIdentity)
{
	TEMP_DIR dir;
	std::string path = dir.File("versions.json");
	UPDATE_PRODUCT a{"Ferrowick", 'F', 1, 4, "LinuxOS", "a.deb"};
	UPDATE_PRODUCT b{"Ferrowick", 'F', 1, 4, "WinOS", "b.exe"};
	UPDATE_PRODUCTS products;
	ASSERT_TRUE(products.AddOrReplace(path, a));
	ASSERT_TRUE(products.AddOrReplace(path, b));
	UPDATE_PRODUCT a2 = a;
	a2.Revision = 5; // a new revision of the same version replaces the entry
	a2.File = "a2.deb";
	ASSERT_TRUE(products.AddOrReplace(path, a2));
	UPDATE_PRODUCTS loaded;
	ASSERT_TRUE(loaded.LoadFile(path));
	// Revision and file name are not part of the identity, so a2 takes the place of a at the
	// front. The operating system is, so b stays a separate entry.
	EXPECT_EQ(loaded.Products, (std::vector<UPDATE_PRODUCT>{a2, b}));
	std::string text = ReadWholeFile(path);
	EXPECT_LT(text.find("\"Name\""), text.find("\"PID\""));
	EXPECT_LT(text.find("\"OperatingSystem\""), text.find("\"File\""));
}

TEST(UpdateCatalogue, InstallerIsSavedUnderItsLastNameOnly)
{
	// A slash, a backslash and a colon all end a directory or drive part. What remains is refused,
	// as an empty name, when it is a dot name or holds a line break.
	const std::pair<const char*, const char*> cases[] = {
	    {"setup/x64/Install.deb", "Install.deb"},
	    {"Install.deb", "Install.deb"},
	    {"dir\\win\\setup.exe", "setup.exe"},
	    {"C:setup.exe", "setup.exe"},
	    {"../../.bashrc", ".bashrc"},
	    {"setup/", ""},
	    {"setup/..", ""},
	    {".", ""},
	    {"", ""},
	    {"a/b\nc", ""},
	};
	for(const auto& [file, name] : cases) {
		SCOPED_TRACE(file);
		EXPECT_EQ(InstallerFileName(file), name);
	}
}

} // namespace
