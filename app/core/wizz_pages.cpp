#include "app/core/wizz_pages.h"

#include "devices/forms/ctrl_settings.h"
#include "base/text_utils.h"
#include "base/format.h"
#include "base/markup.h"
#include "devices/device.h"
#include "coap/ipso_name.h"

namespace {

// Line breaks of the page texts: "<br>" starts a new line, two leave an empty one.
constexpr const char* kBreak = "<br>";
constexpr const char* kGap = "<br><br>";

// The question style, which encloses the whole page text.
std::string Question(const std::string& body)
{
	return "<div style=\"color:#0000a0; font-size:large\">" + body + "</div>";
}

// An explanation line.
std::string Explain(const std::string& text)
{
	return "<span style=\"color:black; font-size:small\">" + text + "</span>";
}

// A hint line.
std::string Hint(const std::string& text)
{
	return "<span style=\"color:black\">" + text + "</span>";
}

// The capabilities block: the link-format list one attribute group a line, IPSO ids named.
std::string Capabilities(const std::string& linkText)
{
	const std::string escaped = EscapeMarkup(ReplaceIpsoIds(PrettyKeyValues(linkText), false, false));
	std::string laidOut;
	bool lineStart = true;
	for(char c : escaped) {
		if(c == '\n') {
			laidOut += kBreak;
			lineStart = true;
			continue;
		}
		if(lineStart && c == ' ') {
			laidOut += "&nbsp;";
			continue;
		}
		lineStart = false;
		laidOut += c;
	}
	return "<span style=\"color:green; font-size:small\">" + laidOut + "</span>";
}

std::string Escaped(const std::string& format, const std::string& text)
{
	return Format(format, EscapeMarkup(text));
}

} // namespace

std::vector<WIZZ_CHOICE> WizzChoices(const DEVICE& device)
{
	std::vector<WIZZ_CHOICE> choices;
	for(int i : OfferedResources(device.Resources)) {
		const COAP_RESOURCE& r = device.Resources[static_cast<size_t>(i)];
		WIZZ_CHOICE choice{device.GetResourcePath(i), r.Path, r.Unit};
		for(const std::string* attribute : {&r.Name, &r.Interface, &r.Unit})
			if(!attribute->empty())
				choice.Text += " " + *attribute;
		choices.push_back(std::move(choice));
	}
	return choices;
}

int FindWizzChoice(const std::vector<WIZZ_CHOICE>& choices, std::string_view text)
{
	for(size_t i = 0; i < choices.size(); i++)
		if(choices[i].Text == text)
			return static_cast<int>(i);
	return -1;
}

std::string WizzCtrlName(std::string_view path)
{
	while(!path.empty() && path.back() == '/')
		path.remove_suffix(1);
	const size_t slash = path.rfind('/');
	return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WizzWelcomePage(bool firstStart)
{
	return Question(std::string(firstStart ? "This is the first time you have run this application." : "") +
	                (firstStart ? kGap : "") +
	                "Would you like to begin with detecting IoT devices that are available on your network?");
}

std::string WizzWaitPage()
{
	return Question(std::string("Please wait while discovering device.") + kGap +
	                "This will work if the devices have auto discovery enabled and are powered up and on the "
	                "network.");
}

std::string WizzFoundPage(int found)
{
	if(found > 0)
		return Question(Format("%d devices where discovered.", found) + kGap +
		                "Proceeding will configure these device.");
	// No special rights are needed here: what keeps answers away is a firewall, or an
	// adapter that discovery does not use.
	return Question(std::string("No devices where discovered.") + kGap +
	                "Note the devices answer to this computer's UDP port 5683: a firewall must let their answers "
	                "in, and the network adapter must not be disabled in the network settings." +
	                kBreak +
	                "This maybe because the IoT devices are not enabled for discovery or maybe the devices have a "
	                "button or feature to start the discovery mode." +
	                kBreak +
	                "Continuing will proceed to set up the devices manually with knowledge of their IP address.");
}

std::string WizzConfirmPage(const std::string& address, const std::string& linkText)
{
	return Question(Escaped("Do you want to use device with IP address %s?", address) + kGap +
	                Explain("It has reported the following capabilities:") + kBreak + Capabilities(linkText));
}

std::string WizzDeviceNamePage(const std::string& address, const std::string& linkText)
{
	return Question(Escaped("What name do you want for device with IP address %s?", address) + kGap +
	                Hint("This can be anything that is meaningful to identify the device. It can eaily be "
	                     "changed later") +
	                kBreak + Explain("It has reported the following capabilities:") + kBreak + Capabilities(linkText));
}

std::string WizzResourcePage(const std::string& deviceName)
{
	return Question(Escaped("What resource / control do you want to manage on device %s?", deviceName) + kGap +
	                Explain("These can be one of its sensors or actuators. The device should have at least one."));
}

std::string WizzTypePage(const std::string& resource, const std::string& linkText)
{
	// The explanation runs straight into the capabilities.
	return Question(Escaped("What type of control is %s?", resource) + kGap +
	                Explain("This can be left blank but if no listed type is right") + kBreak + Capabilities(linkText));
}

std::string WizzCtrlNamePage(const std::string& resource)
{
	return Question(Escaped("What name do you want for control %s?", resource) + kGap +
	                Hint("This can be anything that is meaningful to identify the control. It can eaily be changed "
	                     "later"));
}

std::string WizzMorePage(const std::string& deviceName)
{
	return Question(Escaped("Device %s has more available resources do you want to manage more?", deviceName));
}

std::string WizzManualPage()
{
	return Question(std::string("Enter the device's IP address or host name") + kGap +
	                Explain("Site implementation vary great so there is no simple way to determine a device's IP "
	                        "address") +
	                kBreak + Explain("There is a section in the aplpication's help for home / office routers"));
}

std::string WizzFinishPage(bool firstStart, const std::string& supportAddress)
{
	std::string text = std::string("Assisted setup is now complete.") + kGap + "Please enjoy.";
	if(firstStart && !supportAddress.empty())
		text += kGap + Escaped("If you need further support please visit %s", supportAddress);
	return Question(text);
}
