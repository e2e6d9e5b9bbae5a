#pragma once

// "%s Average Chart": a control's rolling averages over one of the seven periods (minute by
// seconds up to decade by years), with the period stepped shorter and longer, the data
// table and the processing figures. It follows the averages while open.

#include <QDialog>
#include <string>
#include <vector>

#include "base/clock.h"
#include "devices/averages.h"
#include "ui/devices/chart_overlays.h"

class CHART_PLOT;

class WithDeviceChartAvWin : public QDialog {
	Q_OBJECT
public:
	// `now`: the local time the averages were taken at (it places the month's short days and
	// names the decade's years).
	WithDeviceChartAvWin(const std::string& ctrlName, const std::string& units, const AVERAGES& averages,
	                     const LOCAL_TIME& now, int period, QWidget* parent = nullptr);

	// The period shown (0 Minute ... 6 Decade), to start the next window on.
	[[nodiscard]] int Period() const { return period_; }
	[[nodiscard]] const std::vector<CHART_POINT>& Points() const { return points_; }
	[[nodiscard]] CHART_PLOT* Plot() const { return plot_; }
	// What the processing dialog was last asked to draw over the chart.
	[[nodiscard]] const CHART_PROCESSING& Processing() const { return overlays_.Choices(); }

	// The control's averages moved on: the chart is filled from them again.
	void Follow(const AVERAGES& averages, const LOCAL_TIME& now);

	void done(int result) override;

signals:
	// Help was pressed: the manual's topic to show.
	void HelpRequested(const QString& topic);

private:
	void Fill();
	void ShowData();
	void ShowProcessing();

	CHART_PLOT* plot_;
	AVERAGES averages_;
	LOCAL_TIME now_;
	int period_;
	QString units_;
	std::vector<CHART_POINT> points_;
	CHART_OVERLAYS overlays_;
	bool closed_ = false;
};
