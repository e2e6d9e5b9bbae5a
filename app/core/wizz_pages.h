#pragma once

// The assisted setup's pages without Qt: the rich text (HTML) each page shows, and the
// resources of a device it offers as controls. Whatever came from a device or a user is
// escaped, so it shows as typed.

#include <string>
#include <string_view>
#include <vector>

class DEVICE;

// One resource offered as a control: the text shown in the list, the resource's own path
// and its unit.
struct WIZZ_CHOICE {
	std::string Text; // the displayed path, then "rt", "if" and the unit where not empty
	std::string Path;
	std::string Unit;
	bool operator==(const WIZZ_CHOICE&) const = default;
};

// The resources of `device` that may become controls: those with a path and, when any is
// observable, only the observable ones; in the device's order.
std::vector<WIZZ_CHOICE> WizzChoices(const DEVICE& device);
// The position of the first choice shown as `text`; -1 when none.
int FindWizzChoice(const std::vector<WIZZ_CHOICE>& choices, std::string_view text);
// The name a control for the resource at `path` starts with: the path's last part.
std::string WizzCtrlName(std::string_view path);

// The page texts. `linkText` is the device's link-format resource list as it sent it.
std::string WizzWelcomePage(bool firstStart);
std::string WizzWaitPage();
std::string WizzFoundPage(int found);
std::string WizzConfirmPage(const std::string& address, const std::string& linkText);
std::string WizzDeviceNamePage(const std::string& address, const std::string& linkText);
std::string WizzResourcePage(const std::string& deviceName);
std::string WizzTypePage(const std::string& resource, const std::string& linkText);
std::string WizzCtrlNamePage(const std::string& resource);
std::string WizzMorePage(const std::string& deviceName);
std::string WizzManualPage();
// The support line follows on a first start only, and only when an address is set.
std::string WizzFinishPage(bool firstStart, const std::string& supportAddress);
