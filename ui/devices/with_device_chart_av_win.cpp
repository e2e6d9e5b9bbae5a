/*
 * Draws the averages of one control as a chart over a selectable period, with the chosen trend and
 * smoothing on top. Every change goes through Fill(), which reads the series from the window's own
 * copy of the averages and sets axes, points and overlays anew: the period buttons, a resize,
 * Follow() with newer averages, and the processing dialog all end there. The points_ it leaves
 * behind are what the data and processing dialogs work on. Once done() has run, Fill() does
 * nothing.
 */
#include "ui/devices/with_device_chart_av_win.h"

#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "charts/chart_rules.h"
#include "ui/common/image_list.h"
#include "ui/devices/chart_parts.h"
#include "ui/devices/chart_plot.h"
#include "ui/devices/with_chart_data_win.h"

// A period outside 0 to kAvPeriods - 1 is replaced by kChartPeriodAtStart, since period_ goes
// unchecked into the calls on the averages.
WithDeviceChartAvWin::WithDeviceChartAvWin(const std::string& ctrlName, const std::string& units,
                                           const AVERAGES& averages, const LOCAL_TIME& now, int period, QWidget* parent)
    : QDialog(parent), averages_(averages), now_(now),
      period_(period >= 0 && period < kAvPeriods ? period : kChartPeriodAtStart), units_(QString::fromStdString(units))
{
	setObjectName("DeviceChartAvWin");
	setWindowTitle(tr("%1 Average Chart").arg(QString::fromStdString(ctrlName)));
	setSizeGripEnabled(true);
	plot_ = new CHART_PLOT(this);
	plot_->setObjectName("Chart");

	QToolButton* contract = ChartButton(this, "Contract", tr("Changes to a shorter time range graph (Page Up)"),
	                                    IMAGECLASS::PgDn12, QKeySequence(Qt::Key_PageUp));
	QToolButton* expand = ChartButton(this, "Expand", tr("Changes to a longer time range graph (Page down)"),
	                                  IMAGECLASS::PgUp12, QKeySequence(Qt::Key_PageDown));
	QToolButton* processing =
	    ChartButton(this, "Processing", {}, IMAGECLASS::Chart12, QKeySequence(Qt::SHIFT | Qt::Key_P));
	QToolButton* database = ChartButton(this, "Database", {}, IMAGECLASS::Db12, QKeySequence(Qt::CTRL | Qt::Key_D));
	connect(contract, &QToolButton::clicked, this, [this] {
		period_ = ChartPeriodShorter(period_);
		Fill();
	});
	connect(expand, &QToolButton::clicked, this, [this] {
		period_ = ChartPeriodLonger(period_);
		Fill();
	});
	connect(processing, &QToolButton::clicked, this, &WithDeviceChartAvWin::ShowProcessing);
	connect(plot_, &CHART_PLOT::Resized, this, &WithDeviceChartAvWin::Fill);
	connect(database, &QToolButton::clicked, this, &WithDeviceChartAvWin::ShowData);

	QHBoxLayout* row = new QHBoxLayout;
	for(QToolButton* b : {contract, expand, processing, database})
		row->addWidget(b);
	row->addStretch(1);
	QPushButton* help = AddCloseHelp(this, row);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("DeviceCharts"); });
	QVBoxLayout* box = new QVBoxLayout(this);
	box->setContentsMargins(4, 4, 4, 4);
	box->addWidget(plot_, 1);
	box->addLayout(row);
	setMinimumSize(316, 240);
	resize(420, 300);
	// The first drawing comes last, when the plot exists and the layout is in place.
	Fill();
}

void WithDeviceChartAvWin::Fill()
{
	// A resize or a call of Follow() can still arrive after closing and would bring back the
	// points that done() released.
	if(closed_)
		return;
	const int n = AvPeriodSlots(period_);
	const int slot = averages_.GetIndex(period_);
	points_ = averages_.GetSeries(period_, now_);
	// NaN stands for "no value" until GetRange has set the two limits; a 0 would look like a
	// measured one.
	double largest = std::numeric_limits<double>::quiet_NaN();
	double smallest = largest;
	averages_.GetRange(period_, largest, smallest);
	const CHART_RANGE range = ChartValueRange(largest, smallest);
	const QString unit = tr(AvPeriodUnit(period_));
	plot_->SetNames(unit, unit, units_);
	// Copied for the label function, which the plot keeps: it then holds no pointer to this
	// window.
	const int period = period_;
	const int year = now_.year;
	// Half a slot of room at either end: the dots of the oldest and of the current slot are
	// drawn whole, not cut by the edge of the plot.
	plot_->SetXAxis(slot - n + 0.5, n, ChartSlotStep(n),
	                [period, year](double x) { return ChartSlotLabel(period, x, year); });
	plot_->SetYAxis(range.Bottom, range.Top - range.Bottom, range.Unit);
	plot_->SetPoints(points_);
	// The overlays are worked out from the new points before they are drawn, over the same first
	// and last slot as the chart.
	overlays_.Update(points_);
	overlays_.Draw(plot_, points_, slot - n + 1, slot);
}

// Replaces averages and time together, so that slots and labels match; the period and the overlay
// choices stay as they are.
void WithDeviceChartAvWin::Follow(const AVERAGES& averages, const LOCAL_TIME& now)
{
	averages_ = averages;
	now_ = now;
	Fill();
}

// The dialog gets the points and the label's period and year by value. Follow() may run while it
// is open, and the table still keeps the wording of the moment it was opened.
void WithDeviceChartAvWin::ShowData()
{
	const int period = period_;
	const int year = now_.year;
	WithChartDataWin data(
	    windowTitle(), tr(AvPeriodUnit(period_)), units_.isEmpty() ? tr("Value") : units_, points_,
	    [period, year](double x) { return ChartSlotLabel(period, x, year); }, this);
	data.exec();
}

// Slots are numbered from 0 at the start of the period, so the equation's origin is 0. Fill() then
// redraws the chart with the overlays as they stand after the dialog.
void WithDeviceChartAvWin::ShowProcessing()
{
	const CHART_X x{tr("slot"),
	                tr("slots"),
	                0,
	                "x",
	                tr("x: the slot, counted from the first of the period (those of the one before below 0)"),
	                tr("per slot")};
	overlays_.Ask(this, windowTitle(), units_, x, points_);
	Fill();
}

void WithDeviceChartAvWin::done(int result)
{
	// The series goes with the window: nothing of it stays behind once it is closed.
	closed_ = true;
	points_.clear();
	// Clearing alone would keep the vector's memory; this asks for it to be given back.
	points_.shrink_to_fit();
	plot_->Series()->clear();
	overlays_.Clear(plot_);
	// The base call hides the window and reports the result, so it comes after the series is gone.
	QDialog::done(result);
}
