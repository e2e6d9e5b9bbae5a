#pragma once

// "Chart data": the points of a chart as a table, x in the chart's own words (a slot, a
// date and time) and the value. It keeps its own copy, so the chart may go on changing.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "devices/averages.h"

class QTableView;

class WithChartDataWin : public QDialog {
	Q_OBJECT
public:
	using X_LABEL = std::function<std::string(double)>;
	WithChartDataWin(const QString& chartTitle, const QString& xTitle, const QString& yTitle,
	                 std::vector<CHART_POINT> points, X_LABEL xLabel, QWidget* parent = nullptr);

	[[nodiscard]] QTableView* Table() const { return table_; }

private:
	QTableView* table_;
};
