// The device information report: every text from the device stays text, the optional
// parts come and go with their data, and nodes follow the IPSO setting.

#include <gtest/gtest.h>

#include "devices/forms/device_report.h"
#include "devices/device.h"
#include "coap/ipso_name.h"

namespace {

// Feeds hand-built DEVICE objects to DeviceReport and searches the returned HTML for fragments
// that must or must not be in it. ClassName is handed over as the callback that names a control's
// type, so a control of type 3 has to appear as "Class3". Count tells how often a fragment occurs,
// which separates one table from two. The tests share no state: each builds its own device, and no
// network is needed.
std::string ClassName(int type)
{
	return "Class" + std::to_string(type);
}

// The search resumes one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
	size_t n = 0;
	for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		n++;
	return n;
}

TEST(DeviceReport, DeviceTextsNeverBecomeMarkup)
{
	DEVICE device;
	device.Cfg.Name = "Hall [1] <b>bold</b>";
	device.Cfg.IpAdr = "10.0.0.7";
	// The CR LF pair must come out as a single <br>, as the expected text below shows.
	device.Cfg.Description = "line one\r\n<a href=\"http://x\">click</a>";
	// Checked only for the absence of the raw tag; no escaped form of this text is demanded.
	device.LinkText = "</3303/0>;rt=\"<script>\"";
	COAP_RESOURCE res;
	res.Name = "<i>temp</i>";
	res.Path = "/3303/0";
	res.Interface = "core.s & more";
	res.Observable = true;
	device.Resources.push_back(res);
	DEVICE_CTRL& ctrl = device.AddCtrl();
	ctrl.Cfg.Name = "<img src=x>";
	ctrl.ValueText = "\"quoted\" & <tag>";

	const std::string report = DeviceReport(device, ClassName);
	for(const char* raw : {"<b>bold", "<a href", "<script>", "<i>temp", "<img", "<tag>"})
		EXPECT_EQ(report.find(raw), std::string::npos) << raw;
	for(const char* escaped :
	    {"Hall [1] &lt;b&gt;bold&lt;/b&gt;", "line one<br>&lt;a href=&quot;http://x&quot;&gt;click",
	     "&lt;i&gt;temp&lt;/i&gt;", "core.s &amp; more", "&lt;img src=x&gt;", "&quot;quoted&quot; &amp; &lt;tag&gt;"})
		EXPECT_NE(report.find(escaped), std::string::npos) << escaped;
	// With the blank in the pattern this looks for anchors with attributes, and the report may
	// contain none.
	EXPECT_EQ(Count(report, "<a "), 0u);
	// The title is plain text, so the name stays unescaped and the address follows in brackets
	// without a blank.
	EXPECT_EQ(DeviceReportTitle(device), "Hall [1] <b>bold</b>[10.0.0.7]");
}

TEST(DeviceReport, OptionalPartsFollowTheirData)
{
	DEVICE device;
	device.Cfg.Name = "Empty";
	device.Cfg.IpAdr = "::1";
	std::string report = DeviceReport(device, ClassName);
	EXPECT_EQ(report.find("Description:"), std::string::npos) << "an empty description leaves out its line";
	EXPECT_EQ(Count(report, "<table"), 0u);
	EXPECT_NE(report.find("Number of capabilities:</font> <font color=\"#008000\">0<"), std::string::npos);
	EXPECT_NE(report.find("Number of controls:</font> <font color=\"#008000\">0<"), std::string::npos);

	device.Cfg.Description = "   ";
	device.AddCtrl().Cfg.Name = "Lamp";
	device.Ctrls[0].Cfg.Type = 3;
	device.Ctrls[0].State = 0;
	device.Ctrls[0].UpdateSeconds = 0;
	device.AddCtrl().State = 1;
	device.AddCtrl(); // state unknown
	report = DeviceReport(device, ClassName);
	EXPECT_NE(report.find("<b>Description:</b>    "), std::string::npos) << "blanks are a description";
	EXPECT_EQ(Count(report, "<table"), 1u) << "controls but no capabilities";
	EXPECT_NE(report.find(">3<"), std::string::npos);
	EXPECT_NE(report.find("<td>Class3</td>"), std::string::npos);
	for(const char* cell : {"#0000C0\">No<", "#C00000\">Yes<", "#C00000\">Unknown<", "#0000C0\">0<", "#C00000\">60<"})
		EXPECT_NE(report.find(cell), std::string::npos) << cell;
	// The one table has seven header cells; a column added to the controls table changes this
	// number.
	EXPECT_EQ(Count(report, "<th "), 7u);
}

TEST(DeviceReport, NodesFollowTheIpsoSetting)
{
	DEVICE device;
	COAP_RESOURCE res;
	res.Path = "/3303/0/5700";
	device.Resources.push_back(res);
	device.AddCtrl().Cfg.Node = "/3303/0/5700";
	const std::string named = ReplaceIpsoIds("/3303/0/5700");
	// Without this check the test could pass for nothing: if the path had no IPSO name, both
	// settings would give the same cell.
	ASSERT_NE(named, "/3303/0/5700");

	device.Cfg.UseIpso = false;
	std::string report = DeviceReport(device, ClassName);
	// Two hits because the resource and the control carry the same path, one cell for each.
	EXPECT_EQ(Count(report, "<td>/3303/0/5700</td>"), 2u);
	device.Cfg.UseIpso = true;
	report = DeviceReport(device, ClassName);
	EXPECT_EQ(Count(report, "<td>" + named + "</td>"), 2u) << report;
}

} // namespace
