#pragma once

// The pictures of the layouts: background pictures and custom image files read once and
// kept by file name, the scaled copy of a background kept for the size it was last drawn
// at, and the image list's pairs for the built-in display types. A file that exists but
// does not decode is reported in the event log once and drawn as nothing.

#include <QImage>
#include <QSize>
#include <string>

struct MAP_DEV_IMG;

class MAP_PICTURES {
public:
	// The picture in `path`, empty for an empty name or a file that is missing or unreadable.
	static const QImage& File(const std::string& path);
	// Reads `path` again the next time it is asked for (the file may have changed).
	static void Reload(const std::string& path);
	// The picture in `path` scaled to `size`; the last scaling per file is kept.
	static const QImage& Scaled(const std::string& path, QSize size);

	// The normal and the active picture of an image by its display type.
	static const QImage& Normal(const MAP_DEV_IMG& img);
	static const QImage& Active(const MAP_DEV_IMG& img);
	// The normal picture a fresh image of `type` shows (a custom one has no file yet).
	static const QImage& NormalOfType(int type);

	// Forgets everything (tests).
	static void Clear();
};
