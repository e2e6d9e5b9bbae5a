#include "ui/devices/chart_plot.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/common/drawn_text.h"

namespace {

// Grid lines drawn at most; a step that would give more is widened.
constexpr int kMaxGridLines = 200;
// Pixels between two labelled value grid lines at the least.
constexpr double kMinLineGap = 18;

} // namespace

// The chart is handed to the view as it is built: a view made without one makes its own,
// which a later setChart would only let go of, never delete.
CHART_PLOT::CHART_PLOT(QWidget* parent)
    : QChartView(new QChart, parent), series_(new QLineSeries), xAxis_(new QCategoryAxis), yAxis_(new QValueAxis)
{
	QChart* c = chart();
	// Room on the right for the half of the last x label that stands past the plot.
	c->setMargins(QMargins(2, 2, 30, 2));
	c->addSeries(series_);
	xAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
	c->addAxis(xAxis_, Qt::AlignBottom);
	c->addAxis(yAxis_, Qt::AlignLeft);
	series_->attachAxis(xAxis_);
	series_->attachAxis(yAxis_);
	yAxis_->setTickType(QValueAxis::TicksDynamic);
	yAxis_->setTickAnchor(0);
	c->legend()->setAlignment(Qt::AlignBottom);
	setRenderHint(QPainter::Antialiasing);
	setMinimumSize(120, 80);
}

void CHART_PLOT::SetPoints(const std::vector<CHART_POINT>& points)
{
	QList<QPointF> list;
	list.reserve(static_cast<qsizetype>(points.size()));
	for(const CHART_POINT& p : points)
		if(std::isfinite(p.X) && std::isfinite(p.Y))
			list.append(QPointF(p.X, p.Y));
	// Dots for a few points, so that a single one shows; a dense line needs none.
	series_->setPointsVisible(list.size() <= PlotColumns() / 8);
	series_->replace(list);
}

void CHART_PLOT::SetXAxis(double min, double range, double step, const std::function<std::string(double)>& label)
{
	if(!(range > 0) || !std::isfinite(min) || !std::isfinite(range))
		return;
	if(!(step > 0) || range / step > kMaxGridLines)
		step = range / kMaxGridLines;
	for(const QString& old : xAxis_->categoriesLabels())
		xAxis_->remove(old);
	xAxis_->setRange(min, min + range);
	xAxis_->setStartValue(min);
	for(double at = std::ceil(min / step - 1e-9) * step; at <= min + range + 1e-9 * range; at += step) {
		// The axis wants each label once; the first of two alike wins.
		QString text = QString::fromStdString(label(at)).replace('\n', "<br>");
		if(!text.isEmpty() && !xAxis_->categoriesLabels().contains(text))
			xAxis_->append(text, at);
	}
	xAxis_->setRange(min, min + range);
}

void CHART_PLOT::SetYAxis(double min, double range, double step)
{
	if(!(range > 0) || !std::isfinite(min) || !std::isfinite(range))
		return;
	yAxis_->setRange(min, min + range);
	if(!(step > 0) || range / step > kMaxGridLines)
		step = range / 10;
	// A grid too dense to read is thinned to every 2nd, 5th, 10th, 20th ... line.
	const double most = std::max(2.0, chart()->plotArea().height() / kMinLineGap);
	for(int i = 0; range / step > most && i < 60; i++)
		step *= i % 3 == 1 ? 2.5 : 2;
	yAxis_->setTickAnchor(std::ceil(min / step) * step);
	yAxis_->setTickInterval(step);
	// Decimals enough to tell the grid lines apart.
	int decimals = step >= 1 ? 0 : std::min(15, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
	yAxis_->setLabelFormat(QString("%.%1f").arg(decimals));
}

void CHART_PLOT::SetNames(const QString& title, const QString& legend, const QString& units)
{
	names_ = {title, legend, units};
	chart()->setTitle(title.toHtmlEscaped());
	series_->setName(legend.toHtmlEscaped());
	yAxis_->setTitleText(units.toHtmlEscaped());
}

void CHART_PLOT::SetOverlay(int slot, const QString& name, const std::vector<CHART_POINT>& points)
{
	if(slot < 0)
		return;
	if(overlays_.size() <= static_cast<std::size_t>(slot)) {
		overlays_.resize(static_cast<std::size_t>(slot) + 1, nullptr);
		overlayNames_.resize(overlays_.size());
	}
	overlayNames_[static_cast<std::size_t>(slot)] = name;
	QLineSeries*& line = overlays_[static_cast<std::size_t>(slot)];
	QList<QPointF> list;
	for(const CHART_POINT& p : points)
		if(std::isfinite(p.X) && std::isfinite(p.Y))
			list.append(QPointF(p.X, p.Y));
	if(list.isEmpty()) {
		if(line) {
			chart()->removeSeries(line);
			delete line;
			line = nullptr;
		}
		return;
	}
	if(!line) {
		line = new QLineSeries;
		chart()->addSeries(line);
		line->attachAxis(xAxis_);
		line->attachAxis(yAxis_);
	}
	line->setName(name.toHtmlEscaped());
	line->replace(list);
}

QLineSeries* CHART_PLOT::Overlay(int slot) const
{
	return slot >= 0 && static_cast<std::size_t>(slot) < overlays_.size() ? overlays_[static_cast<std::size_t>(slot)]
	                                                                      : nullptr;
}

int CHART_PLOT::PlotColumns() const
{
	int width = static_cast<int>(chart()->plotArea().width());
	return width > 10 ? width : std::max(100, this->width());
}

QStringList CHART_PLOT::XLabels() const
{
	QStringList labels = xAxis_->categoriesLabels();
	for(QString& l : labels)
		l.replace("<br>", "\n");
	return labels;
}

void CHART_PLOT::paintEvent(QPaintEvent* event)
{
	// The chart's texts are painted by its graphics items, where no style sees them.
	for(const QString& text : names_)
		if(!text.isEmpty())
			ReportDrawnText(text);
	for(std::size_t i = 0; i < overlays_.size(); i++)
		if(overlays_[i] && !overlayNames_[i].isEmpty())
			ReportDrawnText(overlayNames_[i]);
	for(const QString& label : XLabels())
		for(const QString& line : label.split('\n'))
			ReportDrawnText(line);
	QChartView::paintEvent(event);
}

void CHART_PLOT::resizeEvent(QResizeEvent* event)
{
	QChartView::resizeEvent(event);
	emit Resized();
}

void CHART_PLOT::wheelEvent(QWheelEvent* event)
{
	const int steps = event->angleDelta().y();
	if(steps != 0)
		emit ZoomTime(steps > 0 ? 0.5 : 2);
	event->accept();
}

void CHART_PLOT::mousePressEvent(QMouseEvent* event)
{
	if(event->button() == Qt::LeftButton)
		dragX_ = event->position().x();
	event->accept();
}

void CHART_PLOT::mouseMoveEvent(QMouseEvent* event)
{
	if(dragX_ < 0 || !(event->buttons() & Qt::LeftButton))
		return;
	const double width = chart()->plotArea().width();
	const double moved = event->position().x() - dragX_;
	if(width > 0 && moved != 0) {
		dragX_ = event->position().x();
		emit PanTime(moved / width);
	}
	event->accept();
}

void CHART_PLOT::mouseReleaseEvent(QMouseEvent* event)
{
	dragX_ = -1;
	event->accept();
}
