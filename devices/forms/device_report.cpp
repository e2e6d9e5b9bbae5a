/*
 * Builds one HTML string from top to bottom: the device's settings, then a table of its resources,
 * then one of its controls, with a table left out when it would have no rows. Small helpers wrap
 * the pieces in markup but do not escape them, so texts go through Text first, directly or by way
 * of Node. The device is only read.
 */
#include "devices/forms/device_report.h"

#include "base/text_utils.h"
#include "base/markup.h"
#include "devices/device.h"
#include "coap/ipso_name.h"

namespace {

// Escaped, with each line break as a paragraph break.
std::string Text(std::string_view text)
{
	std::string out;
	size_t from = 0;
	for(;;) {
		size_t end = text.find_first_of("\r\n", from);
		out += EscapeMarkup(text.substr(from, end == std::string_view::npos ? end : end - from));
		if(end == std::string_view::npos)
			return out;
		// A carriage return with its line feed counts as one break, so "a\r\nb" gets one and
		// "a\n\nb" gets two.
		if(text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
			end++;
		out += "<br>";
		// After a break at the very end this equals the size, which substr accepts, so an empty
		// last piece ends the loop.
		from = end + 1;
	}
}

std::string Node(const DEVICE& device, const std::string& path)
{
	// Naming comes before escaping, so whatever ReplaceIpsoIds puts in is escaped too.
	return Text(device.Cfg.UseIpso ? ReplaceIpsoIds(path) : path);
}

std::string Header(std::initializer_list<const char*> names)
{
	// The number column is added here, so a row needs one cell more than there are names.
	std::string row = "<tr><th align=\"right\">#</th>";
	for(const char* name : names)
		row += std::string("<th align=\"center\">") + name + "</th>";
	return row + "</tr>";
}

std::string Cell(const std::string& html)
{
	return "<td>" + html + "</td>";
}

std::string Colored(bool set, const std::string& text)
{
	// Dark red when set, dark blue otherwise; the text must already be escaped.
	return std::string("<td><font color=\"") + (set ? "#C00000" : "#0000C0") + "\">" + text + "</font></td>";
}

const char* const kLabelColor = "#404040";
const char* const kValueColor = "#008000";

std::string Label(const char* label)
{
	return std::string("<font color=\"") + kLabelColor + "\">" + label + "</font>";
}

std::string Value(const std::string& html)
{
	return std::string("<font color=\"") + kValueColor + "\">" + html + "</font>";
}

} // namespace

std::string DeviceReport(const DEVICE& device, const std::function<std::string(int)>& className)
{
	const DEVICE_CFG& cfg = device.Cfg;
	std::string r = "<div style=\"font-size:large\">";
	r += "<p><b>Name:</b> " + Text(cfg.Name) + "<br>";
	r += "<b>IP address:</b> " + Text(cfg.IpAdr);
	if(!cfg.Description.empty())
		r += "<br><b>Description:</b> " + Text(cfg.Description);
	r += "</p>";

	r += "<p><b>Capabilities reported:</b></p><div style=\"font-size:medium\">";
	r += "<p>" + Label("Raw:") + " " + Value(Text(PrettyKeyValues(device.LinkText))) + "</p>";
	r += "<p>" + Label("Number of capabilities:") + " " + Value(std::to_string(device.Resources.size())) + "</p>";
	if(!device.Resources.empty()) {
		r += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">";
		r += Header({"Name", "Node", "Type", "Observable"});
		int n = 0;
		for(const COAP_RESOURCE& res : device.Resources) {
			r += "<tr>" + Cell(std::to_string(++n)) + Cell(Text(res.Name)) + Cell(Node(device, res.Path)) +
			     Cell(Text(res.Interface)) + Cell(res.Observable ? "observable" : "") + "</tr>";
		}
		r += "</table>";
	}
	r += "</div>";

	r += "<p><b>Resource controls:</b></p><div style=\"font-size:medium\">";
	r += "<p>" + Label("Number of controls:") + " " + Value(std::to_string(device.Ctrls.size())) + "</p>";
	if(!device.Ctrls.empty()) {
		r += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">";
		r += Header({"Name", "Node", "Type", "Value", "Active", "Update seconds"});
		int n = 0;
		for(const DEVICE_CTRL& ctrl : device.Ctrls) {
			// The cell's colour depends only on State being nonzero: -1 (Unknown) and 1 (Yes) are
			// red, 0 (No) is blue.
			const char* active = ctrl.State == -1 ? "Unknown" : ctrl.State == 0 ? "No" : "Yes";
			r += "<tr>" + Cell(std::to_string(++n)) + Cell(Text(ctrl.Cfg.Name)) + Cell(Node(device, ctrl.Cfg.Node)) +
			     Cell(Text(className(ctrl.Cfg.Type))) + Cell(Text(ctrl.ValueText)) + Colored(ctrl.State != 0, active) +
			     Colored(ctrl.UpdateSeconds != 0, std::to_string(ctrl.UpdateSeconds)) + "</tr>";
		}
		r += "</table>";
	}
	// Closes the medium block of the controls, then the large block opened at the top.
	r += "</div></div>";
	return r;
}

std::string DeviceReportTitle(const DEVICE& device)
{
	// Plain text for a window title, so nothing is escaped here, unlike in the report.
	return device.Cfg.Name + "[" + device.Cfg.IpAdr + "]";
}
