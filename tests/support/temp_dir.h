#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes away.
class TEMP_DIR {
public:
	TEMP_DIR();
	~TEMP_DIR();
	TEMP_DIR(const TEMP_DIR&) = delete;
	TEMP_DIR& operator=(const TEMP_DIR&) = delete;

	const std::string& Path() const { return path_; }
	// Path() + "/" + name.
	std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
	std::string path_;
};

// Small file helpers for tests.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& data);
