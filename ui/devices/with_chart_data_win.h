#pragma once

// "Chart data": the points of a chart as a table, x in the chart's own words (a slot, a
// date and time) and the value. It keeps its own copy, so the chart may go on changing.
// Copy puts the selected rows (all when none is selected) on the clipboard, tab-separated;
// Export writes every row to a CSV file the user chooses.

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

	// The rows given (all when none is given) as text, one line each, the cells apart by
	// `separator` (ChartTableLine); with `header`, the column titles first.
	[[nodiscard]] std::string RowsText(const std::vector<int>& rows, char separator, bool header) const;

private:
	void Copy();
	void Export();

	QTableView* table_;
};
