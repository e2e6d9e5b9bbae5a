#include "automation/ctrl_access.h"

namespace {

// Until the device engine is connected the application's automation sees no devices:
// every look-up fails and nothing is sent.
class NO_DEVICES final : public CTRL_ACCESS {
public:
	bool GetCtrlState(DEV_CTRL_ID&, int&, double&, bool&) override { return false; }
	bool GetCtrlTimes(DEV_CTRL_ID&, std::int64_t&, std::int64_t&, int&) override { return false; }
	bool GetCtrlType(DEV_CTRL_ID&, int&) override { return false; }
	bool PeekCtrl(DEV_CTRL_ID&, int&, double&) override { return false; }
	bool Command(const std::string&, DEV_CTRL_ID&, int, int) override { return false; }
	bool CommandGroup(const std::string&, const std::string&, int, int) override { return false; }
	bool SendDirect(const std::string&, const DEV_CTRL_ID&, int) override { return false; }
	bool FindFirstInGroup(const std::string&, DEV_CTRL_ID&) override { return false; }
	bool FindByName(const std::string&, DEV_CTRL_ID&) override { return false; }
	bool FindCtrlByName(const std::string&, DEV_CTRL_ID&) override { return false; }
	int GetDeviceCount() override { return 0; }
	bool GetDeviceAt(int, DEV_CTRL_ID&) override { return false; }
	int GetCtrlCount(DEV_CTRL_ID&) override { return 0; }
	bool GetCtrlAt(int, DEV_CTRL_ID&) override { return false; }
};

} // namespace

CTRL_ACCESS& DeviceListAccess()
{
	static NO_DEVICES access;
	return access;
}
