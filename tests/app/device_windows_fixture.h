#pragma once

// The tests of the device windows: a main window over an empty device list, with the
// prompts' history cleared; whatever devices a test adds are removed after it.

#include <gtest/gtest.h>

#include "devices/device.h"
#include "devices/device_list.h"
#include "tests/app/app_fixture.h"
#include "ui/common/prompt.h"

struct DEVICE_WINDOWS : ::testing::Test {
	APP_FIXTURE f;
	APP* app = nullptr;
	void SetUp() override
	{
		ClearDeviceList();
		ClearPromptHistory();
		app = &f.Open({}, true);
	}
	void TearDown() override { ClearDeviceList(); }
};
