/*
 * Computes a trend and a moving average for a chart and hands them to the plot. Ask stores the
 * choices and calls Update, which does the computing; Draw only fits the stored results to the
 * visible range and width, so it can be repeated without a new fit.
 */
#include "ui/devices/chart_overlays.h"

#include <QCoreApplication>

#include "charts/chart_rules.h"
#include "ui/devices/chart_plot.h"

void CHART_OVERLAYS::Ask(QWidget* parent, const QString& title, const QString& units, const CHART_X& x,
                         const std::vector<CHART_POINT>& points)
{
	WithChartProcessingWin dialog(title, units, x, points, choices_, parent);
	if(dialog.exec() != QDialog::Accepted)
		return;
	choices_ = dialog.Choices();
	// Stored before Update, which fits with it, and kept because later updates get points but no
	// axis.
	origin_ = x.Origin;
	Update(points);
}

void CHART_OVERLAYS::Update(const std::vector<CHART_POINT>& points)
{
	// A line not chosen is reset, so Draw need not test the flags.
	trend_ = choices_.DrawTrend ? ChartFit(points, choices_.TrendDegree, origin_) : CHART_FIT();
	smooth_ = choices_.DrawSmooth ? ChartMovingAverage(points, choices_.SmoothWidth) : std::vector<CHART_POINT>();
}

void CHART_OVERLAYS::Draw(CHART_PLOT* plot, const std::vector<CHART_POINT>& points, double from, double to) const
{
	const int columns = plot->PlotColumns();
	plot->SetOverlay(kTrend, QCoreApplication::translate("CHART_OVERLAYS", "Trend"),
	                 ChartTrendCurve(trend_, points, from, to, columns));
	plot->SetOverlay(kSmooth,
	                 QCoreApplication::translate("CHART_OVERLAYS", "Moving average of %1").arg(choices_.SmoothWidth),
	                 ThinToColumns(smooth_, from, to, columns));
}

void CHART_OVERLAYS::Clear(CHART_PLOT* plot)
{
	trend_ = CHART_FIT();
	smooth_.clear();
	smooth_.shrink_to_fit();
	plot->SetOverlay(kTrend, {}, {});
	plot->SetOverlay(kSmooth, {}, {});
}
