/*
 * Checks the two forms of a window layout: a placement as counted bytes, and the whole layout as a
 * JSON tree. Window slots hold the hex text of the counted stream under "Placement", while column
 * widths stay plain strings. Loading undoes the hex first and the count after it.
 */
#include "app/core/window_layout.h"
#include "base/json_tree.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLayout, PlacementStreamForm)
{
	// The count byte, then the bytes; 255 and more take the long count.
	EXPECT_EQ(EncodePlacement(std::string("\x01\x02\x03", 3)), std::string("\x03\x01\x02\x03", 4));
	std::string big(300, 'x');
	std::string stream = EncodePlacement(big);
	// 300 is 0x012C, so after the 0xFF mark the length follows in four bytes, lowest first: 2C 01
	// 00 00.
	EXPECT_EQ(stream.substr(0, 5), std::string("\xff\x2c\x01\x00\x00", 5));
	std::string back;
	ASSERT_TRUE(DecodePlacement(stream, back));
	EXPECT_EQ(back, big);
	EXPECT_FALSE(DecodePlacement(stream.substr(0, 100), back)) << "cut short";
	EXPECT_FALSE(DecodePlacement("", back));

	WINDOW_LAYOUT layout;
	layout[kMapWin] = std::string("\x01\x02\x03", 3);
	layout[kLogColWidths] = "120 80 60";
	Json j = StoreAsJson(layout);
	EXPECT_EQ(j["MapWin"], Json::object({{"Placement", "03010203"}}));
	EXPECT_EQ(j["LogColWidths"], "120 80 60");
	// A window slot that was not set is still written, as a count of zero.
	EXPECT_EQ(j["AppWin"], Json::object({{"Placement", "00"}}));
}

TEST(WindowLayout, FileHoldsFortyNineKeysInOrderAndReadsBack)
{
	WINDOW_LAYOUT a;
	for(int i = 0; i < kWinSlotCount; i++)
		a[i] = "slot " + std::to_string(i);
	Json j = StoreAsJson(a);
	ASSERT_EQ(j.size(), 49u);
	EXPECT_EQ(j.begin().key(), "LogColWidths");
	EXPECT_EQ((--j.end()).key(), "AppWin");
	EXPECT_FALSE(j.contains("DeviceSettingsWin"));

	WINDOW_LAYOUT b;
	ASSERT_TRUE(LoadFromJson(b, j));
	for(int i = 0; i < kWinSlotCount; i++) {
		SCOPED_TRACE(i);
		if(i == kDeviceSettingsWin || i == kLayoutsListWin)
			EXPECT_EQ(b[i], "") << "kept for the run only";
		else
			EXPECT_EQ(b[i], a[i]);
	}
	// Non-hex characters inside the hex text are skipped.
	Json spaced = Json::object({{"MapWin", {{"Placement", "03 01-02:03"}}}});
	// A tree with a single key loads as well.
	ASSERT_TRUE(LoadFromJson(b, spaced));
	EXPECT_EQ(b[kMapWin], std::string("\x01\x02\x03", 3));
}

} // namespace
