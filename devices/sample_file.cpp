#include "devices/sample_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/format.h"
#include "base/shell.h"
#include "coap/ipso_name.h"
#include "coap/number_text.h"

namespace {

// The file name of the display text `name`: see SampleFileName.
std::string FileNameOf(std::string name, std::int32_t deviceId, std::int32_t ctrlId)
{
	for(char& c : name) {
		if((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')
			continue;
		if(c == '(' || c == '<' || c == '{')
			c = '(';
		else if(c == ')' || c == '>' || c == '}')
			c = ')';
		else
			c = '_';
	}
	return Format("%s#%d-%d.Data", name, deviceId, ctrlId);
}

// The Name followed by `node` in angle brackets, as the display name shows them.
std::string WithNode(const DEVICE_CTRL& ctrl, const std::string& node)
{
	return (ctrl.Cfg.Name.empty() ? "" : ctrl.Cfg.Name + " ") + "<" + node + ">";
}

std::string InCfgFolder(const std::string& name)
{
	std::string folder = GetCfgFolder();
	if(folder.empty())
		return {};
	if(folder.back() != '/')
		folder.push_back('/');
	return folder + name;
}

} // namespace

std::string SampleFileName(const DEVICE_CTRL& ctrl, std::int32_t deviceId)
{
	return FileNameOf(WithNode(ctrl, ctrl.Cfg.Node), deviceId, ctrl.ID);
}

std::vector<std::string> SampleFileNames(const DEVICE_CTRL& ctrl, std::int32_t deviceId)
{
	std::vector<std::string> names{SampleFileName(ctrl, deviceId)};
	auto add = [&](std::string name) {
		name = FileNameOf(std::move(name), deviceId, ctrl.ID);
		if(std::find(names.begin(), names.end(), name) == names.end())
			names.push_back(std::move(name));
	};
	add(WithNode(ctrl, ReplaceIpsoIds(ctrl.Cfg.Node)));
	if(!ctrl.Cfg.Name.empty())
		add(ctrl.Cfg.Name + " ");
	return names;
}

std::string SampleFilePath(const DEVICE_CTRL& ctrl, std::int32_t deviceId)
{
	return InCfgFolder(SampleFileName(ctrl, deviceId));
}

void AddSample(DEVICE_CTRL& ctrl, std::int32_t deviceId, double value, std::int64_t unixTime, const CLOCK& clock)
{
	ctrl.Value = value;
	if(!std::isfinite(value))
		return;
	std::optional<LOCAL_TIME> at;
	if(unixTime != 0)
		at = LocalTimeOf(unixTime);
	ctrl.Averages.AddSample(value, clock.LocalNow(), at);
	if(ctrl.Cfg.StoreData)
		AppendSample(ctrl, deviceId, value, unixTime, clock);
}

std::string SampleLine(const LOCAL_TIME& t, double value)
{
	return Format("%04d-%02d-%02d %02d:%02d:%02d\t%s\n", t.year, t.month, t.day, t.hour, t.minute, t.second,
	              DoubleText(value));
}

namespace {

// Writes `line` at the end of the open file `fd`, after a line feed when the file's last
// line was left unterminated (a write cut short, an edit by hand), so that the new sample
// never joins the text before it. 0, or the error.
int AppendLine(int fd, std::string line)
{
	struct stat st {};
	if(fstat(fd, &st) != 0)
		return errno;
	char last = '\n';
	if(st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) != 1)
		return errno;
	if(last != '\n')
		line.insert(line.begin(), '\n');
	for(size_t done = 0; done < line.size();) {
		ssize_t n = write(fd, line.data() + done, line.size() - done);
		if(n < 0 && errno == EINTR)
			continue;
		if(n <= 0)
			return n < 0 ? errno : EIO;
		done += static_cast<size_t>(n);
	}
	return 0;
}

} // namespace

void AppendSample(DEVICE_CTRL& ctrl, std::int32_t deviceId, double value, std::int64_t unixTime, const CLOCK& clock)
{
	std::string path = SampleFilePath(ctrl, deviceId);
	if(path.empty())
		return;
	std::string line = SampleLine(unixTime != 0 ? LocalTimeOf(unixTime) : clock.LocalNow(), value);
	int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
	int err = fd < 0 ? errno : AppendLine(fd, std::move(line));
	if(fd >= 0 && close(fd) != 0 && err == 0)
		err = errno;
	// A full disk or a folder that cannot be written fails every sample alike: said once,
	// and again only after a write has worked in between.
	if(err != 0 && !ctrl.SampleWriteFailed)
		Log(kAppLogSource, "Failure", Format("Sample file %s could not be written: %s", path, std::strerror(err)));
	ctrl.SampleWriteFailed = err != 0;
}

namespace {

// `count` digits at `pos` as a number; false when one is not a digit.
bool Digits(std::string_view s, size_t pos, size_t count, int& out)
{
	if(pos + count > s.size())
		return false;
	out = 0;
	for(size_t i = pos; i < pos + count; i++) {
		if(s[i] < '0' || s[i] > '9')
			return false;
		out = out * 10 + (s[i] - '0');
	}
	return true;
}

} // namespace

bool ParseSampleLine(std::string_view line, CHART_POINT& point)
{
	size_t tab = line.find('\t');
	if(line.size() < 13 || tab == std::string_view::npos || tab == 0)
		return false;
	// "YYYY-MM-DD hh:mm:ss"
	LOCAL_TIME t;
	if(!Digits(line, 0, 4, t.year) || line[4] != '-' || !Digits(line, 5, 2, t.month) || line[7] != '-' ||
	   !Digits(line, 8, 2, t.day) || line[10] != ' ' || !Digits(line, 11, 2, t.hour) || line[13] != ':' ||
	   !Digits(line, 14, 2, t.minute) || line[16] != ':' || !Digits(line, 17, 2, t.second))
		return false;
	if(t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
		return false;
	std::string_view text = line.substr(tab + 1);
	while(!text.empty() && (text.back() == '\r' || text.back() == ' '))
		text.remove_suffix(1);
	double value = 0;
	auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
	if(ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
		return false;
	point = {static_cast<double>(CivilSeconds(t)), value};
	return true;
}

namespace {

// Adds the points of the file at `path` to `points`, in file order.
void ReadPoints(const std::string& path, std::vector<CHART_POINT>& points)
{
	std::ifstream in(path, std::ios::binary);
	if(!in)
		return;
	std::string data;
	in.seekg(0, std::ios::end);
	auto size = in.tellg();
	in.seekg(0, std::ios::beg);
	if(size > 0) {
		data.resize(static_cast<size_t>(size));
		in.read(data.data(), size);
		data.resize(static_cast<size_t>(in.gcount()));
	}
	std::string_view rest = data;
	points.reserve(points.size() + data.size() / 28 + 1);
	while(!rest.empty()) {
		size_t eol = rest.find('\n');
		std::string_view line = rest.substr(0, eol);
		rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
		CHART_POINT p;
		if(ParseSampleLine(line, p))
			points.push_back(p);
	}
}

// Sorts `points` by time, keeping the order of equal times, and takes their extremes.
void SortAndRange(std::vector<CHART_POINT>& points, double& largest, double& smallest)
{
	for(size_t i = 0; i < points.size(); i++) {
		if(i == 0)
			largest = smallest = points[i].Y;
		largest = std::max(largest, points[i].Y);
		smallest = std::min(smallest, points[i].Y);
	}
	// One sort instead of an insertion per point; a file written in time order is
	// already sorted and costs one pass.
	auto byTime = [](const CHART_POINT& a, const CHART_POINT& b) { return a.X < b.X; };
	if(!std::is_sorted(points.begin(), points.end(), byTime))
		std::stable_sort(points.begin(), points.end(), byTime);
}

} // namespace

std::vector<CHART_POINT> ReadSampleFile(const std::string& path, double& largest, double& smallest)
{
	std::vector<CHART_POINT> points;
	ReadPoints(path, points);
	SortAndRange(points, largest, smallest);
	return points;
}

std::vector<CHART_POINT> ReadSamples(const DEVICE_CTRL& ctrl, std::int32_t deviceId, double& largest, double& smallest)
{
	std::vector<CHART_POINT> points;
	if(GetCfgFolder().empty())
		return points;
	for(const std::string& name : SampleFileNames(ctrl, deviceId))
		ReadPoints(InCfgFolder(name), points);
	SortAndRange(points, largest, smallest);
	return points;
}
