#pragma once

// CHART_OVERLAYS: what the processing dialog was asked to draw over a control chart (the
// trend curve, the moving average), kept with the choices while the chart window is open
// and worked out again whenever its points change.

#include <QString>
#include <vector>

#include "charts/chart_processing.h"
#include "ui/devices/with_chart_processing_win.h"

class CHART_PLOT;
class QWidget;

class CHART_OVERLAYS {
public:
	// The lines' places among the plot's overlays.
	enum { kTrend = 0, kSmooth = 1 };

	// Runs the processing dialog over `points`; OK takes its choices and works the lines out.
	void Ask(QWidget* parent, const QString& title, const QString& units, const CHART_X& x,
	         const std::vector<CHART_POINT>& points);
	// The points changed: the lines chosen are worked out again.
	void Update(const std::vector<CHART_POINT>& points);
	// Draws the lines chosen on `plot` between x `from` and `to` (removes the others).
	void Draw(CHART_PLOT* plot, const std::vector<CHART_POINT>& points, double from, double to) const;
	// Lets go of the lines' points and takes them off `plot` (the window closed).
	void Clear(CHART_PLOT* plot);

	[[nodiscard]] const CHART_PROCESSING& Choices() const { return choices_; }

private:
	CHART_PROCESSING choices_;
	double origin_ = 0;
	CHART_FIT trend_;
	std::vector<CHART_POINT> smooth_;
};
