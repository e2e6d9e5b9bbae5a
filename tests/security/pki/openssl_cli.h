#pragma once

// Running the openssl command-line tool from tests, with files in a TEMP_DIR.

#include <string>

// RunOpenssl: runs "openssl <args>" with stderr folded into the output; the exit status.
int RunOpenssl(const std::string& args, std::string* output = nullptr);
