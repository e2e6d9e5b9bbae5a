#pragma once

// Layouts to paint: picture files in a temporary folder (a green 400 x 200 background, a
// red normal and a blue active 16 x 16 custom picture) and a device with one control in
// the global device list, removed again at the end.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <string>

#include "devices/device.h"
#include "maps/map_layouts.h"
#include "tests/support/temp_dir.h"
#include "ui/maps/map_paint.h"
#include "ui/maps/map_pictures.h"

inline const QColor kGreen(0, 160, 0), kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

struct MAP_FIXTURE {
	TEMP_DIR dir;
	std::string background, normal, active;
	DEVICE* device = nullptr;

	// `withDevice` false: the pictures only.
	explicit MAP_FIXTURE(bool withDevice = true)
	{
		MAP_PICTURES::Clear();
		background = Picture("plan.png", QSize(400, 200), kGreen);
		normal = Picture("normal.png", QSize(16, 16), kRed);
		active = Picture("active.png", QSize(16, 16), kBlue);
		if(!withDevice)
			return;
		device = DeviceList.Add();
		device->Cfg.Name = "Hall";
		device->Ctrls.resize(1);
		device->Ctrls[0].ID = 3;
		device->Ctrls[0].Cfg.Name = "Lamp";
		device->Ctrls[0].Cfg.ReportAlarm = false;
		device->Ctrls[0].State = 0;
	}
	~MAP_FIXTURE()
	{
		if(device)
			DeviceList.Remove(device);
		MAP_PICTURES::Clear();
	}
	MAP_FIXTURE(const MAP_FIXTURE&) = delete;
	MAP_FIXTURE& operator=(const MAP_FIXTURE&) = delete;

	std::string Picture(const char* name, QSize size, QColor colour) const
	{
		QImage image(size, QImage::Format_ARGB32);
		image.fill(colour);
		const std::string path = dir.File(name);
		image.save(QString::fromStdString(path), "PNG");
		return path;
	}

	// A custom image of the control (or, with `ctrl` false, of the device) at (x, y).
	MAP_DEV_IMG Image(std::optional<int> x, std::optional<int> y, bool ctrl = true) const
	{
		MAP_DEV_IMG img;
		img.DevCtrlId = {device ? device->ID : 0, -1, ctrl ? 3 : 0, -1};
		img.X = x;
		img.Y = y;
		img.CustImg = normal;
		img.CustImgActive = active;
		return img;
	}

	MAP_LAYOUT Layout(bool withBackground, bool resize, bool keepRatio) const
	{
		MAP_LAYOUT layout;
		layout.Cfg = {"Hall", withBackground ? background : std::string(), resize, keepRatio, true};
		return layout;
	}
};

// One paint of `layout` into a fresh image of `size`.
inline QImage Paint(MAP_LAYOUT& layout, QSize size)
{
	QImage out(size, QImage::Format_ARGB32);
	out.fill(Qt::black);
	QPainter painter(&out);
	PaintMapLayout(painter, size, layout);
	return out;
}

inline QColor Pixel(const QImage& image, int x, int y)
{
	return image.pixelColor(x, y);
}
