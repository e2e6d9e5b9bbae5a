/*
 * Draws the SVG icons on demand and caches them as images, addressed by their position in kImages.
 * Get draws an image at its first request, once even if several threads ask together, and Icon
 * builds on it; Name and Size read just the table. Find goes from a name to a position. A position
 * outside the table gives an empty result, and an unknown name gives -1.
 */
#include "ui/common/image_list.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The icons live in a static library, so their resource data must be pulled in by name.
static void InitIconResources()
{
	// The macro declares a function, so this wrapper has to stay outside any namespace.
	Q_INIT_RESOURCE(icons);
}

namespace {

// The name serves both as the key for Find and as the SVG's file name; width and height are the
// pixels it is drawn at. Positions index the table directly, so its rows must keep the order of
// the IMAGECLASS constants.
struct IMAGE_INFO {
	const char* name;
	int width;
	int height;
};

// clang-format off
constexpr IMAGE_INFO kImages[IMAGECLASS::kCount] = {
	{"Device48", 48, 48},
	{"Device", 16, 16},
	{"DeviceNew", 16, 16},
	{"DeviceOffline", 16, 16},
	{"DeviceAlert", 16, 16},
	{"ControlDevice", 16, 16},
	{"ControlDeviceAlert", 16, 16},
	{"ControlDeviceActive", 16, 16},
	{"Spanner", 16, 16},
	{"SpannerCog16", 16, 16},
	{"Eye12", 12, 12},
	{"BrightEye16", 16, 16},
	{"Eye16", 16, 16},
	{"Eye48", 48, 48},
	{"EyeDevice", 16, 16},
	{"EyeDevice2", 16, 16},
	{"New", 16, 16},
	{"Globe16", 16, 16},
	{"GlobeEdit", 16, 16},
	{"NewGlobe16", 16, 16},
	{"NewGlobe2", 16, 16},
	{"Globe14", 14, 14},
	{"Switch", 16, 16},
	{"SwitchActive", 16, 16},
	{"SwitchAlert", 16, 16},
	{"DualSwitch", 16, 16},
	{"DualSwitchActive", 16, 16},
	{"DualSwitchAlert", 16, 16},
	{"SwitchX24", 24, 24},
	{"Switch48", 48, 48},
	{"Mag", 16, 16},
	{"Wizz16", 16, 16},
	{"Scroll16", 16, 16},
	{"Active", 16, 16},
	{"Networks", 16, 16},
	{"Offline", 16, 16},
	{"Alert", 16, 14},
	{"Alert14", 14, 14},
	{"Alert8", 14, 14},
	{"Button15", 15, 15},
	{"ButtonX", 16, 16},
	{"LittleRun", 16, 16},
	{"Run16", 16, 16},
	{"Stop16", 16, 16},
	{"SqlSettings", 16, 16},
	{"LogSettings", 16, 16},
	{"Basic", 16, 16},
	{"ExportBasic", 16, 16},
	{"ImportBasic", 16, 16},
	{"ControlGear", 16, 16},
	{"ExportRules", 16, 16},
	{"ImportRules", 16, 16},
	{"Gear", 16, 16},
	{"Gear22", 22, 18},
	{"Cog8", 8, 8},
	{"Cog12", 12, 12},
	{"PgUp12", 12, 12},
	{"PgDn12", 12, 12},
	{"LeftArrow12", 12, 12},
	{"RightArrow12", 12, 12},
	{"UpArrow12", 12, 12},
	{"DownArrow12", 12, 12},
	{"LeftMostArrow12", 12, 12},
	{"RightMostArrow12", 12, 12},
	{"ZoomOutHorz12", 12, 12},
	{"ZoomInHorz12", 12, 12},
	{"ZoomOutVert12", 12, 12},
	{"ZoomInVert12", 12, 12},
	{"Chart12", 12, 12},
	{"Db12", 12, 12},
	{"Sort", 16, 16},
	{"Filter16", 16, 16},
	{"Write", 16, 16},
	{"App", 32, 32},
	{"AppDel", 32, 32},
	{"Pir", 16, 16},
	{"PirActive", 16, 16},
	{"PirAlert", 16, 16},
	{"Light", 16, 16},
	{"LightActive", 16, 16},
	{"LightAlert", 16, 16},
	{"VoltMeter", 16, 16},
	{"VoltMeterActive", 16, 16},
	{"AmpMeter", 16, 16},
	{"AmpMeterActive", 16, 16},
	{"PwrMeter", 16, 16},
	{"PwrMeterActive", 16, 16},
	{"FreqMeter", 16, 16},
	{"FreqMeterActive", 16, 16},
	{"Temperature", 16, 16},
	{"TemperatureActive", 16, 16},
	{"BoxCross", 14, 14},
	{"Cross", 12, 12},
	{"Minus", 12, 12},
	{"Plus", 12, 12},
	{"Query12", 12, 12},
	{"Query16", 16, 16},
	{"Query48", 48, 48},
	{"Counts16", 16, 16},
	{"ChartSum16", 16, 16},
	{"Chart16", 16, 16},
	{"TreeJoin", 16, 8},
	{"zTreeJoin", 9, 16},
	{"Help12", 12, 12},
	{"Help", 16, 16},
	{"Help32", 32, 32},
	{"Logo", 128, 128},
};
// clang-format on

struct SLOT {
	// Guards `image`, which is written only inside call_once. The flag can be neither copied nor
	// moved, hence the fixed array of slots.
	std::once_flag once;
	QImage image;
};

std::array<SLOT, IMAGECLASS::kCount>& Slots()
{
	static std::array<SLOT, IMAGECLASS::kCount> images;
	return images;
}

// Counts drawings for DecodedCount. Relaxed order is enough, as no other data is published through
// it.
std::atomic<int> decoded{0};

QImage Draw(int position)
{
	static std::once_flag resources;
	std::call_once(resources, InitIconResources);
	const IMAGE_INFO& info = kImages[position];
	QImage image(info.width, info.height, QImage::Format_ARGB32_Premultiplied);
	// A new QImage has undefined pixels, so it must be cleared before the icon is painted over it.
	image.fill(Qt::transparent);
	QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(info.name)));
	QPainter painter(&image);
	// The drawing is scaled to the table's size, so "Gear22" fills 22 by 18 pixels whatever size
	// its SVG states.
	svg.render(&painter, QRectF(0, 0, info.width, info.height));
	painter.end();
	decoded.fetch_add(1, std::memory_order_relaxed);
	return image;
}

} // namespace

// With 107 images the last position is 106; raising the count without keeping Logo last stops the
// build here. Only the constants are checked, so add the table row along with the constant.
static_assert(IMAGECLASS::Logo == IMAGECLASS::kCount - 1, "the list holds 107 images");

QImage IMAGECLASS::Get(int position)
{
	if(position < 0 || position >= kCount)
		return QImage();
	SLOT& slot = Slots()[static_cast<size_t>(position)];
	// Threads asking for the same image wait here until it is finished, while different images can
	// be drawn at the same time. The copy returned shares its pixels with the slot until someone
	// modifies it.
	std::call_once(slot.once, [&] { slot.image = Draw(position); });
	return slot.image;
}

QIcon IMAGECLASS::Icon(int position)
{
	// Only the image is cached: each call converts it to a pixmap again, which belongs on the GUI
	// thread.
	return QIcon(QPixmap::fromImage(Get(position)));
}

int IMAGECLASS::Find(std::string_view name)
{
	// Built at the first call. The keys point into the table's string literals, which live as long
	// as the program, and emplace would keep the first of two equal names.
	static const std::unordered_map<std::string_view, int> byName = [] {
		std::unordered_map<std::string_view, int> map;
		for(int i = 0; i < kCount; ++i)
			map.emplace(kImages[i].name, i);
		return map;
	}();
	const auto it = byName.find(name);
	return it == byName.end() ? -1 : it->second;
}

std::string_view IMAGECLASS::Name(int position)
{
	return position < 0 || position >= kCount ? std::string_view() : kImages[position].name;
}

QSize IMAGECLASS::Size(int position)
{
	if(position < 0 || position >= kCount)
		return QSize();
	return QSize(kImages[position].width, kImages[position].height);
}

int IMAGECLASS::DecodedCount()
{
	return decoded.load(std::memory_order_relaxed);
}
