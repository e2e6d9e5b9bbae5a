/*
 * Computes and shows what a copy of a chart's points tells, and collects how the chart should draw
 * its trend and moving average. The constructor takes the plain figures once, builds the trend,
 * smoothing and spectrum groups from the given choices, then calls ShowTrend and ShowSpectrum for
 * the first results. Later a change of degree runs the fit again, and a change of window or of
 * plot size runs the spectrum again, both from the same points_. Nothing is drawn over the chart
 * from here: the caller reads Choices() for that.
 */
#include "ui/devices/with_chart_processing_win.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "charts/chart_rules.h"
#include "charts/chart_stats.h"
#include "charts/chart_view_window.h"
#include "ui/devices/chart_plot.h"

namespace {

// Pixels between the spectrum's labelled frequencies and values at the least.
constexpr int kFrequencyLabelWidth = 70;
constexpr int kAmplitudeLabelHeight = 24;

// Formats with at most 8 significant digits, so 12.5 with units "W" reads "12.5 W". NaN and
// infinity read "-" without units, and empty units leave no trailing space.
QString Figure(double v, const QString& units)
{
	if(!std::isfinite(v))
		return "-";
	QString text = QString::number(v, 'g', 8);
	return units.isEmpty() ? text : text + " " + units;
}

// A label whose text can be selected and copied (an equation, a figure). Its lines are
// broken in the text itself, so the window's least size always shows them whole.
QLabel* TextLabel(QWidget* parent, const char* name)
{
	QLabel* label = new QLabel(parent);
	label->setObjectName(name);
	// Units and error texts are shown as they stand; plain text keeps a "<" in them from being
	// read as markup.
	label->setTextFormat(Qt::PlainText);
	label->setTextInteractionFlags(Qt::TextSelectableByMouse);
	return label;
}

} // namespace

// The order matters: the Build methods create the controls that ShowTrend and ShowSpectrum read,
// and ShowTrend also needs the least width of list_, so both run after the layout is put together.
WithChartProcessingWin::WithChartProcessingWin(const QString& chartTitle, const QString& units, const CHART_X& x,
                                               std::vector<CHART_POINT> points, const CHART_PROCESSING& choices,
                                               QWidget* parent)
    : QDialog(parent), points_(std::move(points)), units_(units), x_(x)
{
	setObjectName("ChartProcessingWin");
	setWindowTitle(tr("%1 - Processing").arg(chartTitle));
	setSizeGripEnabled(true);
	// Read from points_, because the parameter `points` has been moved from by now.
	const CHART_STATS s = ChartStats(points_);
	list_ = new QTreeWidget(this);
	list_->setObjectName("Figures");
	list_->setRootIsDecorated(false);
	list_->setHeaderLabels({tr("Figure"), tr("Value")});
	// The list's fixed height follows from the size of this array, so a row added here gets its
	// room without another change.
	const std::pair<QString, QString> rows[] = {
	    {tr("Points"), QString::number(s.Count)},
	    {tr("Minimum"), Figure(s.Min, units)},
	    {tr("Maximum"), Figure(s.Max, units)},
	    {tr("Average"), Figure(s.Mean, units)},
	    {tr("RMS"), Figure(s.Rms, units)},
	    {tr("Standard deviation"), Figure(s.StdDev, units)},
	    {tr("Trend per %1").arg(x.Unit), Figure(s.Slope, units)},
	};
	for(const auto& [name, value] : rows)
		new QTreeWidgetItem(list_, {name, value});
	// Every figure shows whole: the list is as tall as its rows and as wide as its texts.
	list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	list_->resizeColumnToContents(0);
	list_->resizeColumnToContents(1);
	// Spare room of three average characters, given once to the name column and once more to the
	// list's least width, so that neither text touches an edge.
	const int gap = list_->fontMetrics().averageCharWidth() * 3;
	list_->setColumnWidth(0, list_->columnWidth(0) + gap);
	// The font's height plus 2 is a floor under the row's own hint. With a header of 24, rows of
	// 20 and a frame of 1 on either side, the seven rows make 24 + 140 + 2 = 166 pixels.
	const int rowHeight = std::max(list_->sizeHintForRow(0), list_->fontMetrics().height() + 2);
	const int frame = 2 * list_->frameWidth();
	list_->setFixedHeight(list_->header()->sizeHint().height() + rowHeight * static_cast<int>(std::size(rows)) + frame);
	// ShowTrend wraps the equation to this width, so it must be set before the first call.
	list_->setMinimumWidth(list_->columnWidth(0) + list_->columnWidth(1) + gap + frame);

	QVBoxLayout* left = new QVBoxLayout;
	left->addWidget(list_);
	left->addWidget(BuildTrend(choices));
	left->addWidget(BuildSmoothing(choices));
	left->addStretch(1);
	QHBoxLayout* columns = new QHBoxLayout;
	columns->addLayout(left);
	columns->addWidget(BuildSpectrum(choices), 1);

	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
	ok->setObjectName("ok");
	ok->setToolTip(tr("Draws the trend and the moving average over the chart as chosen"));
	QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
	close->setObjectName("cancel");
	// An explicit default keeps the button box from making OK the default: Return closes without
	// applying the choices unless another button has the focus.
	close->setDefault(true);
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(columns, 1);
	box->addWidget(buttons);
	// Both run before the resize below, since the equation's height is part of the size hint used
	// there.
	ShowTrend();
	ShowSpectrum();
	// The layout sets the least size; the spectrum takes what room there is beyond it.
	const int em = fontMetrics().averageCharWidth();
	resize(std::max(em * 110, sizeHint().width()), std::max(fontMetrics().height() * 32, sizeHint().height()));
}

// Each entry carries its degree as item data, which ShowTrend and Choices read back, so neither
// depends on the entry's position or wording.
QWidget* WithChartProcessingWin::BuildTrend(const CHART_PROCESSING& choices)
{
	QGroupBox* group = new QGroupBox(tr("Trend"), this);
	degree_ = new QComboBox(group);
	degree_->setObjectName("TrendDegree");
	degree_->addItem(tr("Straight line"), 1);
	for(int d = 2; d <= kChartFitMaxDegree; d++)
		degree_->addItem(tr("Polynomial of degree %1").arg(d), d);
	// Entries start at degree 1, so the index is the degree less one: degree 1 selects entry 0. A
	// degree out of range is taken to the nearest one offered.
	degree_->setCurrentIndex(std::clamp(choices.TrendDegree, 1, kChartFitMaxDegree) - 1);
	equation_ = TextLabel(group, "Equation");
	// A polynomial's equation runs long: it wraps, and the label keeps room for it.
	equation_->setWordWrap(true);
	fit_ = TextLabel(group, "Fit");
	QLabel* meaning = TextLabel(group, "Variable");
	meaning->setText(x_.Meaning);
	drawTrend_ = new QCheckBox(tr("Draw over the chart"), group);
	drawTrend_->setObjectName("DrawTrend");
	drawTrend_->setChecked(choices.DrawTrend);
	QVBoxLayout* box = new QVBoxLayout(group);
	box->addWidget(degree_);
	box->addWidget(equation_);
	box->addWidget(meaning);
	box->addWidget(fit_);
	box->addWidget(drawTrend_);
	// Connected after the opening degree is set, so that building the group does not start a fit
	// while the dialog is still incomplete.
	connect(degree_, &QComboBox::currentIndexChanged, this, &WithChartProcessingWin::ShowTrend);
	return group;
}

// These controls compute nothing here; their state only leaves through Choices().
QWidget* WithChartProcessingWin::BuildSmoothing(const CHART_PROCESSING& choices)
{
	QGroupBox* group = new QGroupBox(tr("Moving average"), this);
	smoothWidth_ = new QSpinBox(group);
	smoothWidth_->setObjectName("SmoothWidth");
	smoothWidth_->setRange(kChartSmoothMin, kChartSmoothMax);
	// A step of 2 goes from one odd width to the next.
	smoothWidth_->setSingleStep(2);
	smoothWidth_->setSuffix(tr(" points"));
	// Setting the lowest bit makes an even width odd and leaves an odd one alone: 4 becomes 5, 5
	// stays 5.
	smoothWidth_->setValue(choices.SmoothWidth | 1);
	// An even width would centre on no point: a typed one is taken up to the next odd.
	connect(smoothWidth_, &QSpinBox::editingFinished, this,
	        [this] { smoothWidth_->setValue(smoothWidth_->value() | 1); });
	drawSmooth_ = new QCheckBox(tr("Draw over the chart"), group);
	drawSmooth_->setObjectName("DrawSmooth");
	drawSmooth_->setChecked(choices.DrawSmooth);
	QGridLayout* grid = new QGridLayout(group);
	grid->addWidget(new QLabel(tr("Average of"), group), 0, 0);
	grid->addWidget(smoothWidth_, 0, 1);
	grid->addWidget(drawSmooth_, 1, 0, 1, 2);
	grid->setColumnStretch(2, 1);
	return group;
}

// The window's entry index is cast straight to CHART_WINDOW here and in ShowSpectrum and Choices,
// so the names must stand in the order of that enumeration.
QWidget* WithChartProcessingWin::BuildSpectrum(const CHART_PROCESSING& choices)
{
	QGroupBox* group = new QGroupBox(tr("Spectrum"), this);
	window_ = new QComboBox(group);
	window_->setObjectName("Window");
	for(const char* name :
	    {QT_TR_NOOP("Rectangular"), QT_TR_NOOP("Hann"), QT_TR_NOOP("Hamming"), QT_TR_NOOP("Blackman")})
		window_->addItem(tr(name));
	// A stored window outside the list is taken to the nearest entry, so the box always has one
	// selected.
	window_->setCurrentIndex(std::clamp(static_cast<int>(choices.Window), 0, kChartWindows - 1));
	spectrum_ = new CHART_PLOT(group);
	spectrum_->setObjectName("Spectrum");
	spectrum_->setMinimumSize(200, 160);
	peak_ = TextLabel(group, "Peak");
	QHBoxLayout* row = new QHBoxLayout;
	row->addWidget(new QLabel(tr("Window"), group));
	row->addWidget(window_);
	row->addStretch(1);
	QVBoxLayout* box = new QVBoxLayout(group);
	box->addLayout(row);
	box->addWidget(spectrum_, 1);
	box->addWidget(peak_);
	connect(window_, &QComboBox::currentIndexChanged, this, &WithChartProcessingWin::ShowSpectrum);
	// The number of plot columns and the spacing of the labels depend on the plot's size, so a
	// resize works them out again.
	connect(spectrum_, &CHART_PLOT::Resized, this, &WithChartProcessingWin::ShowSpectrum);
	return group;
}

CHART_PROCESSING WithChartProcessingWin::Choices() const
{
	CHART_PROCESSING c;
	c.TrendDegree = degree_->currentData().toInt();
	c.DrawTrend = drawTrend_->isChecked();
	// An even width still being typed has not passed through editingFinished yet, so it is made
	// odd here too.
	c.SmoothWidth = smoothWidth_->value() | 1;
	c.DrawSmooth = drawSmooth_->isChecked();
	c.Window = static_cast<CHART_WINDOW>(window_->currentIndex());
	return c;
}

// Fits the points anew with the chosen degree, x counted from x_.Origin. When no fit is possible,
// the reason takes the equation's place and the figures of the previous fit are cleared.
void WithChartProcessingWin::ShowTrend()
{
	const CHART_FIT fit = ChartFit(points_, degree_->currentData().toInt(), x_.Origin);
	if(!fit.Ok) {
		equation_->setText(QString::fromStdString(fit.Error));
		// A wrapped label has no fixed height of its own. It is worked out for the list's least
		// width less four characters, and again after each new text, since the number of lines
		// changes.
		equation_->setMinimumHeight(
		    equation_->heightForWidth(list_->minimumWidth() - 4 * fontMetrics().averageCharWidth()));
		fit_->clear();
		return;
	}
	// The greatest distance of a usable point from the origin: with the origin at 100, points at
	// 90 and 130 give 30. Points with a NaN or infinite coordinate are passed over, as an infinite
	// x would make the span infinite.
	double span = 0;
	for(const CHART_POINT& p : points_)
		if(std::isfinite(p.X) && std::isfinite(p.Y))
			span = std::max(span, std::fabs(p.X - x_.Origin));
	equation_->setText(QString::fromStdString(ChartFitEquation(fit, x_.Variable.toStdString(), span)));
	equation_->setMinimumHeight(
	    equation_->heightForWidth(list_->minimumWidth() - 4 * fontMetrics().averageCharWidth()));
	// R² is a pure number and gets no units; the residual is in those of the values.
	fit_->setText(tr("R² %1").arg(Figure(fit.R2, {})) + "\n" +
	              tr("Residual RMS %1").arg(Figure(fit.ResidualRms, units_)));
}

// Transforms the points under the chosen window and scales both axes to the result. The axis names
// are set first, so they stand even when there is no spectrum.
void WithChartProcessingWin::ShowSpectrum()
{
	const CHART_SPECTRUM s = ChartSpectrum(points_, static_cast<CHART_WINDOW>(window_->currentIndex()));
	spectrum_->SetNames({}, tr("Amplitude by frequency (%1)").arg(x_.FrequencyUnit), units_);
	if(!s.Ok) {
		// Empties the plot, so the curve of an earlier window does not stay beside the error.
		spectrum_->SetPoints({});
		peak_->setText(QString::fromStdString(s.Error));
		return;
	}
	// The frequency axis ends at the last bin, so a spectrum that is Ok must hold at least one,
	// the highest frequency last.
	const double top = s.Bins.back().X;
	const int columns = spectrum_->PlotColumns();
	// A plot area 240 pixels high gives 240 / 24 = 10 rows. At least 2 are asked for, however
	// small the plot is.
	const int rows = std::max(2, static_cast<int>(spectrum_->chart()->plotArea().height()) / kAmplitudeLabelHeight);
	spectrum_->SetXAxis(0, top, ChartGridStep(top, std::max(2, columns / kFrequencyLabelWidth)),
	                    [](double f) { return QString::number(f, 'g', 4).toStdString(); });
	// A tenth of headroom keeps the peak off the upper edge: 20 gives an axis up to 22. All-zero
	// amplitudes get a height of 1, since an axis needs some length.
	const double high = s.PeakAmplitude > 0 ? s.PeakAmplitude * 1.1 : 1;
	spectrum_->SetYAxis(0, high, ChartGridStep(high, rows));
	spectrum_->SetPoints(ThinToColumns(s.Bins, 0, top, columns));
	QString text = tr("Strongest at %1 %2").arg(QString::number(s.PeakFrequency, 'g', 6), x_.FrequencyUnit) + "\n" +
	               tr("Amplitude %1").arg(Figure(s.PeakAmplitude, units_));
	if(s.Resampled)
		text += "\n" + tr("Unevenly spaced points:") + "\n" +
		        tr("resampled every %1 %2").arg(QString::number(s.Interval, 'g', 6), x_.Steps);
	peak_->setText(text);
}
