/*
 * Drives the window that charts single samples over time. The tests hand it points in civil
 * seconds together with their largest and smallest value, press its buttons by name and compare
 * the visible range with the axes and the drawn series. The window keeps the full list of samples
 * while the series holds just what the current view needs, so the two are checked separately.
 * AddSamples extends an open chart; closing it releases both lists, and samples added later are
 * ignored.
 */
#include "ui/devices/with_device_chart_win.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/support/next_dialog.h"
#include "ui/devices/chart_plot.h"
#include "ui/devices/with_chart_data_win.h"

namespace {

// Stands for the largest and smallest value when there are no samples, and for a sample value that
// must be dropped.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 2026-03-07 09:00:00 as civil seconds.
double At0900()
{
	LOCAL_TIME t;
	t.year = 2026;
	t.month = 3;
	t.day = 7;
	t.hour = 9;
	// Whole seconds of this size are exact in a double, which is why the tests can compare times
	// with EXPECT_EQ.
	return static_cast<double>(CivilSeconds(t));
}

// 250 samples ten seconds apart, a gap of 1000 seconds before the 200th.
std::vector<CHART_POINT> Samples250()
{
	std::vector<CHART_POINT> points;
	// Index 199 is 1990 seconds after the start, index 200 is at 3000 and the last, 249, at 3490.
	// The gap makes a position by time differ from one by sample count. The values cycle from 20
	// to 26, the limits the tests pass along with these points.
	for(int i = 0; i < 250; i++)
		points.push_back({At0900() + i * 10 + (i >= 200 ? 1000 : 0), 20.0 + (i % 7)});
	return points;
}

void Press(QWidget& w, const char* name)
{
	if(QToolButton* b = Control<QToolButton>(w, name))
		b->click();
}

bool Drawn(const WithDeviceChartWin& w, const CHART_POINT& p)
{
	// Asks the series rather than the window's own list. Both coordinates must match, so a point
	// merged or moved by thinning would not be found.
	const QList<QPointF> drawn = w.Plot()->Series()->points();
	return std::find(drawn.begin(), drawn.end(), QPointF(p.X, p.Y)) != drawn.end();
}

} // namespace

TEST(WithDeviceChartWin, OpensOnTheLastHundredSamplesAndMovesInTime)
{
	const std::vector<CHART_POINT> points = Samples250();
	WithDeviceChartWin w("Hall <Temp>", "Cel", points, 26, 20, 0);
	EXPECT_EQ(w.windowTitle(), "Hall <Temp> Chart");
	EXPECT_EQ(w.objectName(), "DeviceChartWin");
	// The last hundred of 250 samples are 150 to 249, from 1500 to 3490 seconds after the start, a
	// range of 1990.
	EXPECT_EQ(w.Plot()->XAxis()->min(), points[150].X);
	EXPECT_EQ(w.Plot()->XAxis()->max(), points[249].X);
	EXPECT_EQ(w.Plot()->YAxis()->min(), 10);
	EXPECT_EQ(w.Plot()->YAxis()->max(), 30);
	const QStringList labels = w.Plot()->XLabels();
	ASSERT_FALSE(labels.isEmpty());
	for(const QString& label : labels)
		EXPECT_TRUE(label.endsWith("\n26/03/07")) << label.toStdString(); // time over date
	EXPECT_TRUE(Drawn(w, points[249]));
	EXPECT_FALSE(Drawn(w, points[100])) << "samples outside the view and its edges are not drawn";

	Press(w, "LeftMost");
	EXPECT_EQ(w.Plot()->XAxis()->min(), points[0].X);
	EXPECT_TRUE(Drawn(w, points[0]));
	Press(w, "Left");
	EXPECT_EQ(w.View().XMin, points[0].X) << "nothing before the first sample";
	Press(w, "RightMost");
	EXPECT_EQ(w.Plot()->XAxis()->max(), points[249].X) << "the end by time, not by sample count";
	Press(w, "Contract");
	// Half of 1990 is 995 seconds. The view shrinks towards its right end, which stays on the last
	// sample.
	EXPECT_DOUBLE_EQ(w.View().XRange, (points[249].X - points[150].X) / 2);
	EXPECT_EQ(w.Plot()->XAxis()->max(), points[249].X);
	// Five presses must not carry the view beyond the 3490 seconds the samples cover.
	for(int i = 0; i < 5; i++)
		Press(w, "Expand");
	EXPECT_EQ(w.Plot()->XAxis()->min(), points[0].X) << "expanding stops at all samples";
	EXPECT_EQ(w.Plot()->XAxis()->max(), points[249].X);

	// The value axis opened at 10 to 30. One step up moves it by 4, a fifth of its range, so the
	// lower end goes from 10 to 14.
	Press(w, "Up");
	EXPECT_DOUBLE_EQ(w.Plot()->YAxis()->min(), 14);
	// Here Out halves the range of values from 20 to 10, and In doubles it back to 20.
	Press(w, "Out");
	EXPECT_DOUBLE_EQ(w.Plot()->YAxis()->max() - w.Plot()->YAxis()->min(), 10);
	Press(w, "In");
	EXPECT_DOUBLE_EQ(w.Plot()->YAxis()->max() - w.Plot()->YAxis()->min(), 20);

	const std::pair<const char*, const char*> tips[] = {{"Left", "Scroll left (Ctrl + Left Arrow)"},
	                                                    {"RightMost", "Right Most"},
	                                                    {"Expand", "Expands horizontally (Ctrl + Plus)"},
	                                                    {"DataBase", "Show graph data (Ctrl + 'D')"}};
	for(const auto& [name, tip] : tips)
		EXPECT_EQ(Control<QToolButton>(w, name)->toolTip(), tip);
}

TEST(WithDeviceChartWin, ALongSeriesIsThinnedToThePixelsAndKeepsItsSpike)
{
	std::vector<CHART_POINT> points;
	for(int i = 0; i < 200000; i++)
		points.push_back({At0900() + i, std::sin(i * 0.001)});
	// One sample far above a curve that stays between -1 and 1. At 600 pixels there are over 330
	// samples to a pixel, so drawing every nth sample would most likely lose it.
	points[199950].Y = 500;
	WithDeviceChartWin w("c", "", points, 500, -1, 0);
	w.resize(600, 400);
	Press(w, "LeftMost");
	for(int i = 0; i < 20; i++)
		Press(w, "Expand");
	// The checks below mean something only with the whole series in view, so the test stops here
	// if the presses did not get that far.
	ASSERT_EQ(w.View().XRange, points.back().X - points.front().X) << "the whole series in view";
	// The limit is two points for each column of the plot and two more, so it follows the width of
	// the plot and not the number of samples.
	EXPECT_LE(w.Plot()->Series()->count(), 2 * w.Plot()->PlotColumns() + 2);
	EXPECT_TRUE(Drawn(w, points[199950]));
	EXPECT_EQ(w.Points().size(), points.size()) << "the chart keeps every sample for scrolling";
}

// With no sample or a single one there is no span of time to show, and equal limits leave no span
// of values either. Both axes must still have a width, at opening and after the buttons have
// scaled and moved the view.
TEST(WithDeviceChartWin, FewOrOddSamplesStillDraw)
{
	struct ROW {
		const char* name;
		std::vector<CHART_POINT> points;
		double largest, smallest;
		int drawn;
	};
	const double t = At0900();
	const ROW rows[] = {
	    {"no sample", {}, kNaN, kNaN, 0},
	    {"one sample", {{t, 7}}, 7, 7, 1},
	    {"zero and negatives", {{t, 0}, {t + 5, -3}}, 0, -3, 2},
	    {"a range under ten", {{t, 0.2}, {t + 5, 0.3}}, 0.3, 0.2, 2},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		WithDeviceChartWin w("c", "", row.points, row.largest, row.smallest, t);
		EXPECT_LT(w.Plot()->XAxis()->min(), w.Plot()->XAxis()->max());
		EXPECT_LT(w.Plot()->YAxis()->min(), w.Plot()->YAxis()->max());
		EXPECT_EQ(w.Plot()->Series()->count(), row.drawn);
		for(const CHART_POINT& p : row.points) {
			EXPECT_TRUE(Drawn(w, p));
			// Unlike in the average chart, a sample may lie exactly on the edge of the axis.
			EXPECT_GE(p.Y, w.Plot()->YAxis()->min());
			EXPECT_LE(p.Y, w.Plot()->YAxis()->max());
		}
		for(const char* button : {"LeftMost", "RightMost", "Expand", "Contract", "Left", "Right"})
			Press(w, button);
		EXPECT_LT(w.Plot()->XAxis()->min(), w.Plot()->XAxis()->max());
	}
}

TEST(WithDeviceChartWin, FollowsNewSamplesAtTheEndAndReleasesThemOnClose)
{
	const std::vector<CHART_POINT> points = Samples250();
	WithDeviceChartWin w("c", "", points, 26, 20, 0);
	const double range = w.View().XRange;
	// Ten seconds after the last sample, and with 99 well above the 26 the chart was opened with,
	// so it tests both the move in time and the widening of the value axis.
	const CHART_POINT next{points.back().X + 10, 99};
	w.AddSamples({next, {next.X + 1, kNaN}});
	EXPECT_EQ(w.Points().size(), 251u) << "a value that is not a number is left out";
	EXPECT_EQ(w.View().XMin + w.View().XRange, next.X) << "the view moves on with the end";
	EXPECT_EQ(w.View().XRange, range);
	EXPECT_GE(w.Plot()->YAxis()->max(), 99) << "a value above the view widens it";
	EXPECT_TRUE(Drawn(w, next));

	Press(w, "LeftMost");
	// After LeftMost the view no longer ends at the newest sample, so a new one must not pull it
	// along.
	w.AddSamples({{next.X + 10, 21}});
	EXPECT_EQ(w.View().XMin, points[0].X) << "a view looking back stays where it is";

	// Opened without samples, the chart has a made-up range at first. The first real ones replace
	// it: the view starts at 5 seconds and is 15 - 5 = 10 long.
	WithDeviceChartWin empty("c", "", {}, kNaN, kNaN, At0900());
	empty.AddSamples({{At0900() + 5, 3}, {At0900() + 15, 4}});
	EXPECT_EQ(empty.Plot()->Series()->count(), 2);
	EXPECT_EQ(empty.View().XMin, At0900() + 5) << "a short series is shown whole as it grows";
	EXPECT_EQ(empty.View().XRange, 10);

	AnswerNextDialog<WithDeviceChartWin>([](WithDeviceChartWin& d) { Control<QPushButton>(d, "cancel")->click(); });
	w.exec();
	EXPECT_TRUE(w.Points().empty());
	// Clearing a vector keeps its memory, so a capacity of 0 shows that the memory was given back
	// as well.
	EXPECT_EQ(w.Points().capacity(), 0u);
	EXPECT_EQ(w.Plot()->Series()->count(), 0);
	w.AddSamples({{next.X + 20, 1}});
	EXPECT_TRUE(w.Points().empty()) << "a closed window takes no more";
}

TEST(WithDeviceChartWin, DataTableListsEverySampleWithItsTime)
{
	const std::vector<CHART_POINT> points = Samples250();
	WithDeviceChartWin w("c", "Cel", points, 26, 20, 0);
	int rows = 0;
	QString first, header;
	AnswerNextDialog<WithChartDataWin>([&](WithChartDataWin& d) {
		QAbstractItemModel* m = d.Table()->model();
		// The view opens on 100 samples, but the table must list the full 250.
		rows = m->rowCount();
		first = m->index(0, 0).data().toString() + "|" + m->index(0, 1).data().toString();
		header = m->headerData(1, Qt::Horizontal).toString();
		d.reject();
	});
	Press(w, "DataBase");
	EXPECT_EQ(rows, 250);
	// The first value is 20 + 0 % 7 = 20, and its time is followed by the date as year, month and
	// day. The second column is headed by the unit.
	EXPECT_EQ(first, "09:00:00 26/03/07|20");
	EXPECT_EQ(header, "Cel");
}
