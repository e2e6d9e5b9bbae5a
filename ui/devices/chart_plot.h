#pragma once

// CHART_PLOT: the chart area of the control chart windows: one line series, an x axis whose
// grid labels a function writes, a value axis, and the mouse moving and zooming along
// time only (the window decides what the moves do).

#include <QChartView>
#include <functional>
#include <string>
#include <vector>

#include "devices/averages.h"

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

class CHART_PLOT : public QChartView {
	Q_OBJECT
public:
	explicit CHART_PLOT(QWidget* parent = nullptr);

	// The points drawn, in drawing order; single points stay visible as dots.
	void SetPoints(const std::vector<CHART_POINT>& points);
	// The x axis from `min` over `range`, a grid line and label at every multiple of
	// `step`, written by `label` (an empty text leaves the line unlabelled).
	void SetXAxis(double min, double range, double step, const std::function<std::string(double)>& label);
	void SetYAxis(double min, double range, double step);
	// The chart's title, the series' name in the legend, and the unit of its values.
	void SetNames(const QString& title, const QString& legend, const QString& units);
	// A line drawn over the series on the same axes (a trend, a smoothed series), one per
	// `slot`, named `name` in the legend; no points take it away.
	void SetOverlay(int slot, const QString& name, const std::vector<CHART_POINT>& points);

	// The pixel columns the points are drawn on.
	[[nodiscard]] int PlotColumns() const;

	[[nodiscard]] QLineSeries* Series() const { return series_; }
	[[nodiscard]] QCategoryAxis* XAxis() const { return xAxis_; }
	[[nodiscard]] QValueAxis* YAxis() const { return yAxis_; }
	// The line drawn in `slot`, or null while there is none.
	[[nodiscard]] QLineSeries* Overlay(int slot) const;
	// The x labels as drawn, left to right.
	[[nodiscard]] QStringList XLabels() const;

signals:
	void Resized();
	// A drag along time by `fraction` of the plot's width (positive: towards earlier).
	void PanTime(double fraction);
	// The wheel: the time range times `factor`.
	void ZoomTime(double factor);

protected:
	void paintEvent(QPaintEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void wheelEvent(QWheelEvent* event) override;
	void mousePressEvent(QMouseEvent* event) override;
	void mouseMoveEvent(QMouseEvent* event) override;
	void mouseReleaseEvent(QMouseEvent* event) override;

private:
	QLineSeries* series_;
	QCategoryAxis* xAxis_;
	QValueAxis* yAxis_;
	// The lines drawn over the series by slot, with their names as given.
	std::vector<QLineSeries*> overlays_;
	std::vector<QString> overlayNames_;
	double dragX_ = -1;
	// The title, the series' name and the unit, as given (the chart holds them escaped).
	QStringList names_;
};
