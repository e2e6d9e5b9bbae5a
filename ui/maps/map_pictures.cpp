/*
 * Loads pictures on first request and serves them from static maps afterwards. A failed read is
 * stored as a null image, so the file is not tried again before Reload or Clear. The functions
 * return references into the maps: adding entries leaves them valid, but Reload, Clear and a full
 * scaled cache destroy the images behind them. There is no locking, so the calls must stay on one
 * thread.
 */
#include "ui/maps/map_pictures.h"

#include <QFile>
#include <QImageReader>
#include <map>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/shell.h"
#include "maps/map_layouts.h"
#include "ui/common/image_list.h"

namespace {

std::map<std::string, QImage>& Files()
{
	static std::map<std::string, QImage> files;
	return files;
}

// Scaled backgrounds by file and size: a layout shows in its docked view and in its
// editor at two sizes at once.
using SCALED_KEY = std::pair<std::string, std::pair<int, int>>;
constexpr size_t kMaxScaled = 16;

std::map<SCALED_KEY, QImage>& ScaledFiles()
{
	static std::map<SCALED_KEY, QImage> scaled;
	return scaled;
}

QImage ReadPicture(const std::string& path)
{
	if(path.empty())
		return {};
	const QString name = QString::fromStdString(path);
	// A missing file gives an empty picture without a log entry; only a file that exists and
	// cannot be read is logged.
	if(!QFile::exists(name))
		return {};
	// Read through a descriptor of a regular file only: a FIFO or a device in its place
	// would hold the GUI thread.
	std::string error;
	const int fd = OpenRegularFile(path, &error);
	QFile file;
	// Once open succeeds, the QFile owns the descriptor and closes it; if open fails, it has to be
	// closed by hand.
	if(fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
		if(fd >= 0)
			close(fd);
		Log(kAppLogSource, "Failure", "Cannot read the picture " + path + ": " + error);
		return {};
	}
	QImageReader reader(&file);
	// The format comes from the data, so a picture with the wrong file extension still loads.
	reader.setDecideFormatFromContent(true);
	QImage image = reader.read();
	if(image.isNull()) {
		Log(kAppLogSource, "Failure", "Cannot read the picture " + path + ": " + reader.errorString().toStdString());
		return {};
	}
	// QPainter draws this format fastest, so the conversion is paid once here and not on each
	// paint.
	return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The image-list pairs of the display types 1 to 11.
const int kPairs[][2] = {
    {IMAGECLASS::Device, IMAGECLASS::DeviceNew},
    {IMAGECLASS::ControlDevice, IMAGECLASS::ControlDeviceActive},
    {IMAGECLASS::Pir, IMAGECLASS::PirActive},
    {IMAGECLASS::Light, IMAGECLASS::LightActive},
    {IMAGECLASS::Switch, IMAGECLASS::SwitchActive},
    {IMAGECLASS::DualSwitch, IMAGECLASS::DualSwitchActive},
    {IMAGECLASS::VoltMeter, IMAGECLASS::VoltMeterActive},
    {IMAGECLASS::AmpMeter, IMAGECLASS::AmpMeterActive},
    {IMAGECLASS::PwrMeter, IMAGECLASS::PwrMeterActive},
    {IMAGECLASS::FreqMeter, IMAGECLASS::FreqMeterActive},
    {IMAGECLASS::Temperature, IMAGECLASS::TemperatureActive},
};

// `which` is 0 for the normal and 1 for the active picture. The rows of kPairs must follow the
// order of the type numbers: kMapImgDevice + 3 with `which` 1 reads row 3 and gives LightActive. A
// type outside the range gets the shared empty picture.
const QImage& Listed(int type, int which)
{
	static const QImage none;
	static std::map<int, QImage> images;
	if(type < kMapImgDevice || type > kMapImgTemperature)
		return none;
	const int id = kPairs[type - kMapImgDevice][which];
	auto it = images.find(id);
	if(it == images.end())
		it = images.emplace(id, IMAGECLASS::Get(id)).first;
	return it->second;
}

} // namespace

const QImage& MAP_PICTURES::File(const std::string& path)
{
	auto it = Files().find(path);
	if(it == Files().end())
		it = Files().emplace(path, ReadPicture(path)).first;
	return it->second;
}

void MAP_PICTURES::Reload(const std::string& path)
{
	Files().erase(path);
	// The scaled copies in all sizes must go too, or the old picture would still be drawn wherever
	// the background is resized.
	std::erase_if(ScaledFiles(), [&](const auto& entry) { return entry.first.first == path; });
}

const QImage& MAP_PICTURES::Scaled(const std::string& path, QSize size)
{
	const QImage& source = File(path);
	// A picture that already has the right size is returned from the file cache and takes no
	// scaled entry.
	if(source.isNull() || source.size() == size)
		return source;
	const SCALED_KEY key{path, {size.width(), size.height()}};
	auto it = ScaledFiles().find(key);
	if(it != ScaledFiles().end())
		return it->second;
	// The 17th entry empties the whole cache and starts again at one, which bounds memory while a
	// window is being resized. References returned earlier by Scaled die here, so use each before
	// the next call.
	if(ScaledFiles().size() >= kMaxScaled)
		ScaledFiles().clear();
	QImage scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
	return ScaledFiles().emplace(key, std::move(scaled)).first->second;
}

const QImage& MAP_PICTURES::Normal(const MAP_DEV_IMG& img)
{
	return img.ImageType == kMapImgCustom ? File(img.CustImg) : Listed(img.ImageType, 0);
}

const QImage& MAP_PICTURES::Active(const MAP_DEV_IMG& img)
{
	return img.ImageType == kMapImgCustom ? File(img.CustImgActive) : Listed(img.ImageType, 1);
}

const QImage& MAP_PICTURES::NormalOfType(int type)
{
	static const QImage none;
	return type == kMapImgCustom ? none : Listed(type, 0);
}

// The built-in pictures cached in Listed are kept.
void MAP_PICTURES::Clear()
{
	Files().clear();
	ScaledFiles().clear();
}
