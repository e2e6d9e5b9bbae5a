/*
 * Checks that each multicast setting is tied to its own control in both directions. A table pairs
 * control names with member pointers, and each pair is run with the flag off and on: an entry goes
 * in through the constructor, the control is inspected, and Entry() is read back. The address and
 * port are edited separately at the end.
 */
#include "ui/devices/with_edit_multicasts_win.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include "tests/support/next_dialog.h"

namespace {

// Each of the eight settings shows in its own control and is read back from it; the rest of
// the entry comes back as given.
TEST(WithEditMulticastsWin, EachSettingRoundTripsThroughItsOwnControl)
{
	DISCOVER_NET base;
	base.Name = "eth0";
	base.Description = "Ethernet";
	base.CustomIP = "239.1.2.3";
	base.CustomIpPort = 5690;
	struct CASE {
		const char* control;
		bool DISCOVER_NET::*flag;
	} cases[] = {
	    {"Ipv4", &DISCOVER_NET::UseIp4},        {"Ipv6_2", &DISCOVER_NET::UseIp6_2},
	    {"Ipv6_3", &DISCOVER_NET::UseIp6_3},    {"Ipv6_5", &DISCOVER_NET::UseIp6_5},
	    {"Custom", &DISCOVER_NET::UseCustomIP}, {"BackGroundPolling", &DISCOVER_NET::BackGnd},
	};
	for(const CASE& c : cases) {
		for(bool on : {false, true}) {
			DISCOVER_NET entry = base;
			// The other flags start opposite to the one under test, so a control wired to the
			// wrong flag is noticed.
			entry.UseIp4 = entry.UseIp6_2 = entry.UseIp6_3 = entry.UseIp6_5 = entry.UseCustomIP = entry.BackGnd = !on;
			entry.*c.flag = on;
			WithEditMulticastsWin dialog(entry);
			const QWidget* control = dialog.findChild<QWidget*>(c.control);
			ASSERT_NE(control, nullptr) << c.control;
			// QWidget has no isChecked(), and the control may be a check box or a checkable group
			// box, so both casts are tried.
			const auto* box = qobject_cast<const QCheckBox*>(control);
			const auto* group = qobject_cast<const QGroupBox*>(control);
			EXPECT_EQ(box ? box->isChecked() : group->isChecked(), on) << c.control;
			const DISCOVER_NET read = dialog.Entry();
			EXPECT_EQ(read.*c.flag, on) << c.control;
			for(const CASE& other : cases)
				if(other.flag != c.flag) {
					EXPECT_EQ(read.*other.flag, !on) << c.control << " moved " << other.control;
				}
			EXPECT_EQ(read.Name, "eth0");
			EXPECT_EQ(read.Description, "Ethernet");
		}
	}

	WithEditMulticastsWin dialog(base);
	EXPECT_EQ(dialog.windowTitle(), "Multicast Settings");
	Control<QLineEdit>(dialog, "CustomIp")->setText("ff05::fd");
	Control<QSpinBox>(dialog, "CustomPort")->setValue(61616);
	// Entry() reflects the edits at once, without the dialog being closed.
	EXPECT_EQ(dialog.Entry().CustomIP, "ff05::fd");
	EXPECT_EQ(dialog.Entry().CustomIpPort, 61616);
}

} // namespace
