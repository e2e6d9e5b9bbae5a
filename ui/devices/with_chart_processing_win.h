#pragma once

// "Chart processing": figures of the points a chart draws (count, extremes, mean,
// standard deviation, the straight line through them), taken when it opens.

#include <QDialog>
#include <vector>

#include "devices/averages.h"

class QTreeWidget;

class WithChartProcessingWin : public QDialog {
	Q_OBJECT
public:
	// `xUnit`: what one step of x is ("second", "slot"), for the trend's wording.
	WithChartProcessingWin(const QString& chartTitle, const QString& units, const QString& xUnit,
	                       const std::vector<CHART_POINT>& points, QWidget* parent = nullptr);

	[[nodiscard]] QTreeWidget* Figures() const { return list_; }

private:
	QTreeWidget* list_;
};
