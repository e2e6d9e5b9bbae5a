#pragma once

// The payload of a command to one control, written in the content format the command
// goes out in and in the shape the control's answers were learned in.

#include <string>

struct DEVICE_CTRL;

// CommandPayload: `value` written for `format` (link-format "v=", JSON with IPSO ids or
// SenML (RFC 8428), XML or SenML+XML; any other format the value unchanged). Texts are
// escaped for the format; a value is written bare only when the whole text is a number.
std::string CommandPayload(const std::string& value, int format, const DEVICE_CTRL& ctrl);

// IsNumberText: the whole text is one decimal number ("-4", "21.5", "1e3").
bool IsNumberText(const std::string& text);
