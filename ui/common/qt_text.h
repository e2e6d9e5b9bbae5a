#pragma once

// The core's texts (std::string, UTF-8) as Qt's.

#include <string>

#include <QString>

inline QString Q(const std::string& text)
{
	return QString::fromStdString(text);
}
