#include "ui/devices/with_chart_processing_win.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <cmath>

#include "charts/chart_stats.h"

#include "ui/devices/chart_parts.h"

namespace {

QString Figure(double v, const QString& units)
{
	if(!std::isfinite(v))
		return "-";
	QString text = QString::number(v, 'g', 8);
	return units.isEmpty() ? text : text + " " + units;
}

} // namespace

WithChartProcessingWin::WithChartProcessingWin(const QString& chartTitle, const QString& units, const QString& xUnit,
                                               const std::vector<CHART_POINT>& points, QWidget* parent)
    : QDialog(parent)
{
	setObjectName("ChartProcessingWin");
	setWindowTitle(tr("%1 - Processing").arg(chartTitle));
	setSizeGripEnabled(true);
	const CHART_STATS s = ChartStats(points);
	list_ = new QTreeWidget(this);
	list_->setObjectName("Figures");
	list_->setRootIsDecorated(false);
	list_->setHeaderLabels({tr("Figure"), tr("Value")});
	const std::pair<QString, QString> rows[] = {
	    {tr("Points"), QString::number(s.Count)},
	    {tr("Minimum"), Figure(s.Min, units)},
	    {tr("Maximum"), Figure(s.Max, units)},
	    {tr("Average"), Figure(s.Mean, units)},
	    {tr("Standard deviation"), Figure(s.StdDev, units)},
	    {tr("Trend per %1").arg(xUnit), Figure(s.Slope, units)},
	};
	for(const auto& [name, value] : rows)
		new QTreeWidgetItem(list_, {name, value});
	list_->resizeColumnToContents(0);
	list_->setColumnWidth(0, list_->columnWidth(0) + list_->fontMetrics().averageCharWidth() * 3);
	WithCloseButton(this, list_);
	resize(QSize(320, 230));
}
