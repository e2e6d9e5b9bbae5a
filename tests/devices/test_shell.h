#pragma once

#include <string>

#include "base/shell.h"

// A shell for device tests: the configuration folder and the node display switch are the
// test's. Installed for the object's lifetime.
class TEST_SHELL final : public SHELL {
public:
	explicit TEST_SHELL(std::string cfgFolder = {}, bool showNode = true)
	    : folder_(std::move(cfgFolder)), showNode_(showNode)
	{
		SetShell(this);
	}
	~TEST_SHELL() override { SetShell(nullptr); }
	TEST_SHELL(const TEST_SHELL&) = delete;
	TEST_SHELL& operator=(const TEST_SHELL&) = delete;

	void SetShowNode(bool on) { showNode_ = on; }

	void Log(const std::string&, const std::string&, const std::string&, std::optional<std::int64_t>) override {}
	void DeviceUpdated(DEVICE&, int) override {}
	DEVICE* DeviceDiscovered(const std::string&, int, const COAP_MSG&) override { return nullptr; }
	bool SaveCfg() override { return true; }
	std::string GetCfgFolder() const override { return folder_; }
	bool GetShowDevIp() const override { return true; }
	bool GetShowDevCtrlNode() const override { return showNode_; }

private:
	std::string folder_;
	bool showNode_;
};
