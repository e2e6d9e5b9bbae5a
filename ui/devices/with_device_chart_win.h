#pragma once

// "%s Chart": every stored sample of a control, opening on the span of the last hundred,
// with buttons to scroll and zoom in time and values, the data table and the processing
// figures. Long series are thinned to the pixel columns before drawing; new samples are
// added while it is open, and a view at the end moves on with them.

#include <QDialog>
#include <string>
#include <vector>

#include "charts/chart_view_window.h"
#include "ui/devices/chart_overlays.h"

class CHART_PLOT;
class QHBoxLayout;

class WithDeviceChartWin : public QDialog {
	Q_OBJECT
public:
	// `points`: the samples in time order (x civil seconds), `largest` and `smallest`
	// their extremes; `now` (civil seconds) places the view while there is no sample.
	WithDeviceChartWin(const std::string& ctrlName, const std::string& units, std::vector<CHART_POINT> points,
	                   double largest, double smallest, double now, QWidget* parent = nullptr);

	[[nodiscard]] const CHART_VIEW& View() const { return view_; }
	[[nodiscard]] const std::vector<CHART_POINT>& Points() const { return points_; }
	[[nodiscard]] CHART_PLOT* Plot() const { return plot_; }
	// What the processing dialog was last asked to draw over the chart.
	[[nodiscard]] const CHART_PROCESSING& Processing() const { return overlays_.Choices(); }

	// New samples of the control; values that are not numbers are not drawn. A view that
	// reaches the last sample moves on with them.
	void AddSamples(const std::vector<CHART_POINT>& samples);

	void done(int result) override;

signals:
	// Help was pressed: the manual's topic to show.
	void HelpRequested(const QString& topic);

private:
	// The scroll and zoom buttons, "Help.." and "Close".
	QHBoxLayout* BuildButtonRow();
	// What each button and the plot's own panning and zooming do to the view.
	void ConnectButtons();
	void Move(void (*move)(CHART_VIEW&, const std::vector<CHART_POINT>&));
	void Redraw();
	void ShowData();
	void ShowProcessing();

	CHART_PLOT* plot_;
	QString units_;
	std::vector<CHART_POINT> points_;
	double largest_, smallest_;
	CHART_VIEW view_;
	CHART_OVERLAYS overlays_;
	bool closed_ = false;
};
