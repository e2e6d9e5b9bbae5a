#pragma once

#include <QString>

// The application title.
QString GetAppTitle();
