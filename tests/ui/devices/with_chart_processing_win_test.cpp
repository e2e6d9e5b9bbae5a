/*
 * Checks the numeric processing of a device chart and the window that lists its data. Small
 * made-up series with results worked out by hand go into the processing dialog, whose figures,
 * trend equation and spectrum are read back from named widgets. A further test opens the same
 * dialog from the chart window and follows the choices as they become overlay lines, survive
 * reopening and vanish on closing. The last one checks copying and CSV export, with scripted
 * answers in place of the file and message dialogs.
 */
#include "ui/devices/with_chart_processing_win.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <numbers>

#include "tests/support/next_dialog.h"
#include "tests/support/temp_dir.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"
#include "ui/devices/chart_overlays.h"
#include "ui/devices/chart_plot.h"
#include "ui/devices/with_chart_data_win.h"
#include "ui/devices/with_device_chart_win.h"

namespace {

constexpr double kT0 = 1.7e9;

// Passes kT0 as the origin, so equations count t from the first sample: the sample at kT0 + 3 has
// t = 3.
const CHART_X kSeconds{"second", "seconds", kT0, "t", "t: seconds since the first", "Hz"};

QStringList FigureTexts(const WithChartProcessingWin& d)
{
	QStringList rows;
	for(int i = 0; i < d.Figures()->topLevelItemCount(); i++)
		rows << d.Figures()->topLevelItem(i)->text(0) + "=" + d.Figures()->topLevelItem(i)->text(1);
	return rows;
}

// A missing label reads as an empty text, so the comparison fails instead of the test crashing.
QString LabelText(QWidget& w, const char* name)
{
	QLabel* label = Control<QLabel>(w, name);
	return label ? label->text() : QString();
}

} // namespace

TEST(WithChartProcessingWin, ShowsFiguresTrendAndSpectrumOfASmallSeries)
{
	// 16 samples a second apart of 5 + 3 sin(2π 0.25 t): 5, 8, 5, 2, ... four whole cycles.
	std::vector<CHART_POINT> points;
	for(int i = 0; i < 16; i++)
		points.push_back({kT0 + i, 5 + 3 * std::sin(2 * std::numbers::pi * 0.25 * i)});
	WithChartProcessingWin d("Hall Chart", "Cel", kSeconds, points, CHART_PROCESSING{});
	EXPECT_EQ(d.windowTitle(), "Hall Chart - Processing");
	// RMS: sqrt(25 + 9 / 2); deviation: sqrt(8 · 9 / 15); the line's slope: the sine's
	// products with t - 7.5 add to -24, the squares of t - 7.5 to 340.
	EXPECT_EQ(FigureTexts(d),
	          (QStringList{"Points=16", "Minimum=2 Cel", "Maximum=8 Cel", "Average=5 Cel", "RMS=5.4313902 Cel",
	                       "Standard deviation=2.1908902 Cel", "Trend per second=-0.070588235 Cel"}));

	QComboBox* degree = Control<QComboBox>(d, "TrendDegree");
	ASSERT_NE(degree, nullptr);
	// Entry i stands for degree i + 1, so index 2 below is the cubic that Choices returns as 3.
	EXPECT_EQ(Items(degree).size(), kChartFitMaxDegree);
	// The fitted line passes through the mean, 5 at t = 7.5, so the constant is 5 + 7.5 ·
	// 0.0705882 = 5.52941.
	EXPECT_EQ(LabelText(d, "Equation"), "y = -0.0705882·t + 5.52941") << "t counted from the origin given";
	EXPECT_EQ(LabelText(d, "Variable"), "t: seconds since the first");
	EXPECT_TRUE(LabelText(d, "Fit").startsWith("R² 0.0") && LabelText(d, "Fit").contains("\nResidual RMS "))
	    << LabelText(d, "Fit").toStdString();
	degree->setCurrentIndex(2);
	EXPECT_TRUE(LabelText(d, "Equation").contains("t³")) << LabelText(d, "Equation").toStdString();

	// Four whole cycles in 16 samples put 0.25 Hz exactly on a frequency step of 1/16 Hz, so the
	// amplitude comes out as the sine's 3.
	EXPECT_EQ(LabelText(d, "Peak"), "Strongest at 0.25 Hz\nAmplitude 3 Cel");
	EXPECT_EQ(d.Spectrum()->Series()->count(), 8) << "one point per frequency up to half the sampling rate";
	// A Blackman window weakens the samples towards the ends; the amplitude must be corrected for
	// that to stay at 3.
	Control<QComboBox>(d, "Window")->setCurrentIndex(kWindowBlackman);
	EXPECT_EQ(LabelText(d, "Peak"), "Strongest at 0.25 Hz\nAmplitude 3 Cel");

	Control<QCheckBox>(d, "DrawTrend")->setChecked(true);
	Control<QSpinBox>(d, "SmoothWidth")->setValue(7);
	const CHART_PROCESSING c = d.Choices();
	EXPECT_EQ(c.TrendDegree, 3);
	EXPECT_TRUE(c.DrawTrend);
	EXPECT_FALSE(c.DrawSmooth);
	EXPECT_EQ(c.SmoothWidth, 7);
	EXPECT_EQ(c.Window, kWindowBlackman);
}

TEST(WithChartProcessingWin, SaysWhatTooFewPointsCannotGive)
{
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		const char* count;
		const char* equation;
	};
	// Each result has its own minimum: two points give a line, 7 - 5 = 2 per second from 5, yet
	// the spectrum still needs four.
	const ROW rows[] = {
	    {"none", {}, "0", "A trend of degree 1 needs points at 2 different x at least."},
	    {"one", {{kT0, 5}}, "1", "A trend of degree 1 needs points at 2 different x at least."},
	    {"two", {{kT0, 5}, {kT0 + 1, 7}}, "2", "y = 2·t + 5"},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		WithChartProcessingWin d("c", "", kSeconds, row.points, CHART_PROCESSING{});
		EXPECT_EQ(d.Figures()->topLevelItem(0)->text(1), row.count);
		EXPECT_EQ(LabelText(d, "Equation"), row.equation);
		EXPECT_EQ(LabelText(d, "Peak"), "A spectrum needs 4 points at least.");
		EXPECT_EQ(d.Spectrum()->Series()->count(), 0);
	}
}

TEST(WithChartProcessingWin, OkDrawsTheTrendAndTheAverageOverTheChartUntilItCloses)
{
	std::vector<CHART_POINT> points;
	// The values repeat 20 to 24 with mean 22, and the smoothing width of 5 covers one whole
	// repeat, so both lines stay near 22.
	for(int i = 0; i < 50; i++)
		points.push_back({kT0 + 10 * i, 20.0 + (i % 5)});
	WithDeviceChartWin w("c", "Cel", points, 24, 20, 0);
	// The handler must be in place before the click, because the click returns only after the
	// dialog has closed.
	AnswerNextDialog<WithChartProcessingWin>([](WithChartProcessingWin& d) {
		Control<QCheckBox>(d, "DrawTrend")->setChecked(true);
		Control<QCheckBox>(d, "DrawSmooth")->setChecked(true);
		Control<QSpinBox>(d, "SmoothWidth")->setValue(5);
		Control<QPushButton>(d, "ok")->click();
	});
	Control<QToolButton>(w, "Processing")->click();
	QLineSeries* trend = w.Plot()->Overlay(CHART_OVERLAYS::kTrend);
	QLineSeries* smooth = w.Plot()->Overlay(CHART_OVERLAYS::kSmooth);
	ASSERT_NE(trend, nullptr);
	ASSERT_NE(smooth, nullptr);
	ASSERT_GT(trend->count(), 1);
	for(const QPointF& p : trend->points())
		EXPECT_NEAR(p.y(), 22, 0.5) << "the nearly flat trend of a repeating 20 .. 24";
	for(const QPointF& p : smooth->points())
		EXPECT_NEAR(p.y(), 22, 1) << p.x();

	// New samples move the lines with them.
	w.AddSamples({{kT0 + 500, 60}, {kT0 + 510, 60}});
	// The two samples of 60 lift the end of the line from about 22, which shows that it was
	// computed again and not just kept.
	EXPECT_GT(w.Plot()->Overlay(CHART_OVERLAYS::kTrend)->points().back().y(), 23);

	// Opening again shows the choices; Close leaves the chart as it was.
	bool shown = false;
	AnswerNextDialog<WithChartProcessingWin>([&](WithChartProcessingWin& d) {
		shown = Control<QCheckBox>(d, "DrawTrend")->isChecked() && Control<QSpinBox>(d, "SmoothWidth")->value() == 5;
		// This change must be lost, since the dialog is left by cancel.
		Control<QCheckBox>(d, "DrawTrend")->setChecked(false);
		Control<QPushButton>(d, "cancel")->click();
	});
	Control<QToolButton>(w, "Processing")->click();
	EXPECT_TRUE(shown);
	EXPECT_NE(w.Plot()->Overlay(CHART_OVERLAYS::kTrend), nullptr);

	AnswerNextDialog<WithChartProcessingWin>([&](WithChartProcessingWin& d) {
		// DrawSmooth is not touched: it is still ticked from the first time, so only the trend
		// goes.
		Control<QCheckBox>(d, "DrawTrend")->setChecked(false);
		Control<QPushButton>(d, "ok")->click();
	});
	Control<QToolButton>(w, "Processing")->click();
	EXPECT_EQ(w.Plot()->Overlay(CHART_OVERLAYS::kTrend), nullptr) << "a line not chosen is taken away";
	EXPECT_NE(w.Plot()->Overlay(CHART_OVERLAYS::kSmooth), nullptr);

	AnswerNextDialog<WithDeviceChartWin>([](WithDeviceChartWin& d) { Control<QPushButton>(d, "cancel")->click(); });
	// The lines go when the window closes, not when it is destroyed; w is still alive for the
	// check.
	w.exec();
	EXPECT_EQ(w.Plot()->Overlay(CHART_OVERLAYS::kSmooth), nullptr);
}

TEST(WithChartDataWin, CopiesTheSelectionAndExportsEveryRowAsCsv)
{
	// The callback has a text only for x = 2; for other x it returns an empty one and the number
	// itself is used.
	WithChartDataWin d("Hall, upstairs Chart", "Time", "Cel \"C\"", {{1, 20.5}, {2, 21}, {3, 22.25}},
	                   [](double x) { return x == 2 ? std::string("two, and") : std::string(); });
	d.Table()->selectRow(1);
	// Adds a second row to the selection without clearing the first.
	d.Table()->selectionModel()->select(d.Table()->model()->index(2, 0),
	                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
	Control<QPushButton>(d, "Copy")->click();
	EXPECT_EQ(QApplication::clipboard()->text(), "two, and\t21\n3\t22.25\n");
	d.Table()->clearSelection();
	Control<QPushButton>(d, "Copy")->click();
	EXPECT_EQ(QApplication::clipboard()->text(), "1\t20.5\ntwo, and\t21\n3\t22.25\n") << "no selection: every row";

	TEMP_DIR dir;
	const QString path = QString::fromStdString(dir.File("hall.csv"));
	ClearFileChoiceHistory();
	ScriptFileChoices({path});
	Control<QPushButton>(d, "Export")->click();
	// Fields with a comma or a quote are quoted, inner quotes are doubled, and lines end in CR LF,
	// unlike the tab-separated copy.
	EXPECT_EQ(ReadWholeFile(path.toStdString()), "Time,\"Cel \"\"C\"\"\"\r\n1,20.5\r\n\"two, and\",21\r\n3,22.25\r\n");
	ASSERT_EQ(FileChoiceHistory().size(), 1u);
	EXPECT_TRUE(FileChoiceHistory()[0].save);
	// The suggested name comes from the window title, not from the path chosen.
	EXPECT_EQ(FileChoiceHistory()[0].fileName, "Hall, upstairs Chart - Data.csv");

	// A folder that does not exist: the user is told, nothing is claimed written.
	ResetPrompts();
	// The test does not create the parent folder, so the file cannot be opened for writing.
	ScriptFileChoices({QString::fromStdString(dir.File("missing/hall.csv"))});
	ScriptPromptAnswers({QMessageBox::Close});
	Control<QPushButton>(d, "Export")->click();
	ASSERT_EQ(PromptHistory().size(), 1u);
	EXPECT_EQ(PromptHistory()[0].kind, kPromptError);
	EXPECT_TRUE(PromptHistory()[0].text.contains("could not be written")) << PromptHistory()[0].text.toStdString();
	ResetPrompts();
}
