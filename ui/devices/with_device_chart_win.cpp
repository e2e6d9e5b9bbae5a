/*
 * Shows the samples of one control as a chart that can be scrolled and zoomed. The full series
 * stays in points_ in time order and the visible part in view_; the buttons, the plot's own
 * panning and zooming, and new samples change view_, and Redraw then passes axes, thinned points
 * and overlays to the plot. BuildButtonRow has to run before ConnectButtons, which finds the
 * buttons by name. Once done() has set closed_, AddSamples and Redraw return at once.
 */
#include "ui/devices/with_device_chart_win.h"

#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "charts/chart_rules.h"
#include "ui/common/image_list.h"
#include "ui/devices/chart_parts.h"
#include "ui/devices/chart_plot.h"
#include "ui/devices/with_chart_data_win.h"

namespace {

// Pixels a time label needs across; the time axis gets no more lines than fit.
constexpr int kTimeLabelWidth = 80;
// Pixels a value label needs down: a plot area 240 pixels high gets 240 / 24 = 10 rows.
constexpr int kValueLabelHeight = 24;

} // namespace

// The view is opened from the member points_, because the parameter has been moved from by then.
// This works only while points_ is declared before view_ in the class.
WithDeviceChartWin::WithDeviceChartWin(const std::string& ctrlName, const std::string& units,
                                       std::vector<CHART_POINT> points, double largest, double smallest, double now,
                                       QWidget* parent)
    : QDialog(parent), units_(QString::fromStdString(units)), points_(std::move(points)), largest_(largest),
      smallest_(smallest), view_(ChartOpenView(points_, largest, smallest, now))
{
	setObjectName("DeviceChartWin");
	setWindowTitle(tr("%1 Chart").arg(QString::fromStdString(ctrlName)));
	setSizeGripEnabled(true);
	plot_ = new CHART_PLOT(this);
	plot_->setObjectName("Chart");
	plot_->SetNames(windowTitle(), QString::fromStdString(ctrlName), units_);

	QHBoxLayout* row = BuildButtonRow();
	ConnectButtons();

	QVBoxLayout* box = new QVBoxLayout(this);
	box->setContentsMargins(4, 4, 4, 4);
	box->addWidget(plot_, 1);
	box->addLayout(row);
	setMinimumSize(316, 240);
	resize(560, 360);
	Redraw();
}

QHBoxLayout* WithDeviceChartWin::BuildButtonRow()
{
	// `name` is also the key ConnectButtons looks the button up by, so a name changed here must be
	// changed there too. The tips are only marked for translation in the table and translated when
	// the button is made; an empty key means no shortcut.
	struct BUTTON {
		const char* name;
		const char* tip;
		int image;
		QKeySequence key;
	};
	const BUTTON buttons[] = {
	    {"Left", QT_TR_NOOP("Scroll left (Ctrl + Left Arrow)"), IMAGECLASS::LeftArrow12, Qt::CTRL | Qt::Key_Left},
	    {"Right", QT_TR_NOOP("Scroll right (Ctrl + Right Arrow)"), IMAGECLASS::RightArrow12, Qt::CTRL | Qt::Key_Right},
	    {"LeftMost", QT_TR_NOOP("Left Most"), IMAGECLASS::LeftMostArrow12, {}},
	    {"RightMost", QT_TR_NOOP("Right Most"), IMAGECLASS::RightMostArrow12, {}},
	    {"Up", QT_TR_NOOP("Scroll up (Ctrl + Up Arrow)"), IMAGECLASS::UpArrow12, Qt::CTRL | Qt::Key_Up},
	    {"Down", QT_TR_NOOP("Scroll down (Ctrl + Down Arrow)"), IMAGECLASS::DownArrow12, Qt::CTRL | Qt::Key_Down},
	    {"Contract", QT_TR_NOOP("Shrink horizontally (Ctrl + Minus)"), IMAGECLASS::ZoomInHorz12,
	     Qt::CTRL | Qt::Key_Minus},
	    {"Expand", QT_TR_NOOP("Expands horizontally (Ctrl + Plus)"), IMAGECLASS::ZoomOutHorz12,
	     Qt::CTRL | Qt::Key_Plus},
	    {"Out", QT_TR_NOOP("Shrink vertically"), IMAGECLASS::ZoomInVert12, {}},
	    {"In", QT_TR_NOOP("Expand vertically"), IMAGECLASS::ZoomOutVert12, {}},
	    {"Processing", QT_TR_NOOP("Chart processing"), IMAGECLASS::Chart12, Qt::SHIFT | Qt::Key_P},
	    {"DataBase", QT_TR_NOOP("Show graph data (Ctrl + 'D')"), IMAGECLASS::Db12, Qt::CTRL | Qt::Key_D},
	};
	QHBoxLayout* row = new QHBoxLayout;
	row->setSpacing(2);
	for(const BUTTON& b : buttons)
		row->addWidget(ChartButton(this, b.name, tr(b.tip), b.image, b.key));
	row->addStretch(1);
	QPushButton* help = AddCloseHelp(this, row);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("DeviceCharts"); });
	return row;
}

void WithDeviceChartWin::ConnectButtons()
{
	// Needs the buttons to be children of this dialog already, since it searches for them by
	// object name.
	auto on = [this](const char* name, auto action) {
		connect(findChild<QToolButton*>(name), &QToolButton::clicked, this, action);
	};
	// The sign follows the button: a positive time fraction scrolls left and a negative one right,
	// while for values -0.2 goes up and 0.2 down. The plot's PanTime fraction goes to the same
	// function and so has the same sense.
	on("Left", [this] {
		ChartScroll(view_, points_, 0.2, 0);
		Redraw();
	});
	on("Right", [this] {
		ChartScroll(view_, points_, -0.2, 0);
		Redraw();
	});
	on("Up", [this] {
		ChartScroll(view_, points_, 0, -0.2);
		Redraw();
	});
	on("Down", [this] {
		ChartScroll(view_, points_, 0, 0.2);
		Redraw();
	});
	on("LeftMost", [this] { Move(ChartLeftMost); });
	on("RightMost", [this] { Move(ChartRightMost); });
	on("Contract", [this] {
		ChartZoomTime(view_, points_, 0.5);
		Redraw();
	});
	on("Expand", [this] {
		ChartZoomTime(view_, points_, 2);
		Redraw();
	});
	on("Out", [this] {
		ChartZoomValues(view_, 0.5);
		Redraw();
	});
	on("In", [this] {
		ChartZoomValues(view_, 2);
		Redraw();
	});
	on("Processing", [this] { ShowProcessing(); });
	on("DataBase", [this] { ShowData(); });
	// The grid steps and the thinning depend on the plot's size in pixels, so a resize needs a
	// redraw although the view itself is unchanged.
	connect(plot_, &CHART_PLOT::Resized, this, &WithDeviceChartWin::Redraw);
	connect(plot_, &CHART_PLOT::PanTime, this, [this](double fraction) {
		ChartScroll(view_, points_, fraction, 0);
		Redraw();
	});
	connect(plot_, &CHART_PLOT::ZoomTime, this, [this](double factor) {
		ChartZoomTime(view_, points_, factor);
		Redraw();
	});
}

// Takes the jump as a plain function, so both ends share the step that must follow a change of
// view_: the redraw.
void WithDeviceChartWin::Move(void (*move)(CHART_VIEW&, const std::vector<CHART_POINT>&))
{
	move(view_, points_);
	Redraw();
}

void WithDeviceChartWin::Redraw()
{
	// The series and overlays were emptied on closing; a late resize must not draw them again.
	if(closed_)
		return;
	const int columns = plot_->PlotColumns();
	// At least 2 rows are asked for, however low the plot: 30 pixels would give 30 / 24 = 1. The
	// time axis is held to the same least number: 480 columns give 480 / 80 = 6 lines, 100 columns
	// give 2 instead of 1.
	const int rows = std::max(2, static_cast<int>(plot_->chart()->plotArea().height()) / kValueLabelHeight);
	plot_->SetXAxis(view_.XMin, view_.XRange, ChartTimeStep(view_.XRange, std::max(2, columns / kTimeLabelWidth)),
	                ChartTimeLabel);
	plot_->SetYAxis(view_.YMin, view_.YRange, ChartGridStep(view_.YRange, rows));
	// Thinning starts from the full series each time, so zooming in brings back detail that a
	// wider view had dropped. The overlays are given the full series as well, not the thinned one.
	plot_->SetPoints(ThinToColumns(points_, view_.XMin, view_.XMin + view_.XRange, columns));
	overlays_.Draw(plot_, points_, view_.XMin, view_.XMin + view_.XRange);
}

void WithDeviceChartWin::AddSamples(const std::vector<CHART_POINT>& samples)
{
	if(closed_)
		return;
	bool added = false;
	for(const CHART_POINT& sample : samples) {
		// A NaN time would break the ordering the search below relies on, and an infinite value
		// would stay in the extremes for good.
		if(!std::isfinite(sample.X) || !std::isfinite(sample.Y))
			continue;
		// These three are taken before the insertion, as the new sample changes both the emptiness
		// and the end they test.
		const bool first = points_.empty();
		const bool atEnd = ChartShowsEnd(view_, points_);
		// A short series shown whole keeps being shown whole as it grows.
		const bool whole = atEnd && points_.size() < kChartOpenSamples && view_.XMin <= points_.front().X;
		// Keeps points_ in time order even when a sample arrives late. One with an equal time goes
		// after those already there: 20 put into 10, 20, 30 lands between 20 and 30.
		auto later = std::upper_bound(points_.begin(), points_.end(), sample,
		                              [](const CHART_POINT& a, const CHART_POINT& b) { return a.X < b.X; });
		points_.insert(later, sample);
		// With no earlier sample the stored extremes describe nothing, so the first sample
		// replaces them instead of being compared with them.
		largest_ = first ? sample.Y : std::max(largest_, sample.Y);
		smallest_ = first ? sample.Y : std::min(smallest_, sample.Y);
		if(first)
			view_ = ChartOpenView(points_, largest_, smallest_, sample.X);
		else if(whole) {
			// Only the time part of a fresh opening view is taken, so the value zoom stays as it
			// was unless the test below finds the sample outside it. A view that does not reach
			// the end is left where it is in time.
			const CHART_VIEW open = ChartOpenView(points_, largest_, smallest_, sample.X);
			view_.XMin = open.XMin;
			view_.XRange = open.XRange;
		}
		else if(atEnd)
			ChartRightMost(view_, points_);
		// A sample above or below the view refits the value axis to the extremes of the whole
		// series, even when the view is scrolled to another time. With 10 to 20 shown, a sample of
		// 25 does this and one of 15 does not.
		if(sample.Y < view_.YMin || sample.Y > view_.YMin + view_.YRange) {
			const CHART_RANGE range = ChartValueRange(largest_, smallest_);
			view_.YMin = range.Bottom;
			view_.YRange = range.Top - range.Bottom;
		}
		added = true;
	}
	// Overlays and plot are brought up to date once for the whole batch, and not at all when every
	// sample was skipped.
	if(added) {
		overlays_.Update(points_);
		Redraw();
	}
}

void WithDeviceChartWin::ShowData()
{
	WithChartDataWin data(windowTitle(), tr("Time"), units_.isEmpty() ? tr("Value") : units_, points_, ChartTimeLabel,
	                      this);
	data.exec();
}

void WithDeviceChartWin::ShowProcessing()
{
	// The trend's equation counts seconds from the first sample: from 1970, its terms
	// would be too large to read.
	const double origin = points_.empty() ? 0 : points_.front().X;
	// The time label may hold a line break, which is turned into a space so that the explanation
	// of t stays on one line.
	const CHART_X x{tr("second"),
	                tr("seconds"),
	                origin,
	                "t",
	                tr("t: seconds since %1").arg(QString::fromStdString(ChartTimeLabel(origin)).replace('\n', ' ')),
	                tr("Hz")};
	overlays_.Ask(this, windowTitle(), units_, x, points_);
	Redraw();
}

void WithDeviceChartWin::done(int result)
{
	// The samples go with the window: a long file's points are not held after it closes.
	closed_ = true;
	// clear() alone would keep the vector's memory. This runs before QDialog::done, so a slot on
	// its finished signal already finds Points() empty.
	points_.clear();
	points_.shrink_to_fit();
	plot_->Series()->clear();
	overlays_.Clear(plot_);
	QDialog::done(result);
}
