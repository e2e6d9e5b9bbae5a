/*
 * Drives the window that charts averages over a chosen period, from seconds up to years. The tests
 * fill an AVERAGES with samples at fixed times, open the window for a period number and compare
 * title, labels, axes and points with values worked out by hand. The tool buttons then change the
 * period or open the data and processing dialogs on the same points. Those dialogs are modal, so
 * their answer is registered before the click that opens them. Follow brings later averages into
 * an open window, and closing empties it for good.
 */
#include "ui/devices/with_device_chart_av_win.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QPushButton>
#include <QValueAxis>

#include "tests/support/next_dialog.h"
#include "ui/devices/chart_plot.h"
#include "ui/devices/with_chart_data_win.h"
#include "ui/devices/with_chart_processing_win.h"

namespace {

// A local time with its weekday.
LOCAL_TIME Date(int year, int month, int day, int hour = 12)
{
	// Going to seconds and back makes CivilTime rebuild the whole time, so the weekday always
	// matches the date and no caller has to supply it.
	return CivilTime(CivilSeconds(LOCAL_TIME{year, month, day, hour, 0, 0, 0}));
}

// Wednesday 2024-05-15 noon, with averages from 3 to 47 spread over the rings.
struct AV_FIXTURE {
	LOCAL_TIME now = Date(2024, 5, 15);
	AVERAGES av;
	AV_FIXTURE()
	{
		// The averages are rolled to the current time before the first sample goes in; the test
		// that fills its own AVERAGES keeps the same order.
		av.Roll(now);
		av.AddSample(3, now, Date(2024, 5, 10)); // Friday of last week
		av.AddSample(47, now, Date(2024, 5, 13, 9));
		// Without a third argument the sample counts for the current time, so it becomes
		// Wednesday's 20 in the Days chart.
		av.AddSample(20, now);
		// Seven months back, this lies outside the week, so the Days chart has three points from
		// four samples.
		av.AddSample(10, now, Date(2023, 10, 3));
	}
};

QString Title(const WithDeviceChartAvWin& w)
{
	return w.Plot()->chart()->title();
}

void PressToolButton(QWidget& w, const char* name)
{
	// A missing button is skipped rather than dereferenced, and the test's later checks then fail
	// on the unchanged window.
	if(QToolButton* b = Control<QToolButton>(w, name))
		b->click();
}

} // namespace

TEST(WithDeviceChartAvWin, OpensOnThePeriodWithItsSlotLabelsAndPowersOfTen)
{
	AV_FIXTURE f;
	// Period 3 is Days. The other numbers used in this test are 0 for Seconds, 2 for Hours, 5 for
	// Months and 6 for Years.
	WithDeviceChartAvWin w("Hall <Temp>", "Cel", f.av, f.now, 3);
	EXPECT_EQ(w.windowTitle(), "Hall <Temp> Average Chart");
	EXPECT_EQ(w.objectName(), "DeviceChartAvWin");
	EXPECT_EQ(Title(w), "Days");
	EXPECT_EQ(w.Plot()->Series()->name(), "Days");
	EXPECT_EQ(w.Plot()->YAxis()->titleText(), "Cel");
	// Wednesday is the current slot, at the right end; the week before runs from Thursday.
	EXPECT_EQ(w.Plot()->XLabels(), (QStringList{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}));
	EXPECT_EQ(w.Points().size(), 3u); // Friday, Monday, Wednesday
	// Averages 3 to 47: the value axis runs from 2 to 50.
	EXPECT_EQ(w.Plot()->YAxis()->min(), 2);
	EXPECT_EQ(w.Plot()->YAxis()->max(), 50);
	EXPECT_EQ(w.Plot()->Series()->count(), 3);

	struct ROW {
		int period;
		QString title;
		QStringList firstLabels, lastLabels;
	};
	const ROW rows[] = {
	    {0, "Seconds", {"6", "11"}, {"56", "1"}}, // current slot 0: x from -59 to 0, a label every 5
	    {2, "Hours", {"15", "17"}, {"11", "13"}}, // slot 12 (hour 12): x from -11, every 2
	    {5, "Months", {"Jul", "Sep"}, {"Mar", "May"}},
	    {6, "Years", {"16", "18"}, {"22", "24"}},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.period);
		WithDeviceChartAvWin p("c", "", f.av, f.now, row.period);
		EXPECT_EQ(Title(p), row.title);
		const QStringList labels = p.Plot()->XLabels();
		// With at least four labels the first two and the last two cannot overlap, and the start
		// given to mid() is not negative.
		ASSERT_GE(labels.size(), 4);
		EXPECT_EQ(labels.mid(0, 2), row.firstLabels);
		EXPECT_EQ(labels.mid(labels.size() - 2), row.lastLabels);
		// Every slot's point, the current one included, lies inside the axis, not on its edge.
		ASSERT_FALSE(p.Points().empty());
		for(const CHART_POINT& point : p.Points()) {
			EXPECT_LT(p.Plot()->XAxis()->min(), point.X);
			EXPECT_GT(p.Plot()->XAxis()->max(), point.X);
		}
	}
}

// Starting at Hours, number 2, three contractions go to 1, to 0 and then round to 6. One expansion
// from 6 comes back to 0.
TEST(WithDeviceChartAvWin, ContractAndExpandCycleThroughThePeriods)
{
	AV_FIXTURE f;
	WithDeviceChartAvWin w("c", "", f.av, f.now, 2);
	QStringList titles;
	for(int i = 0; i < 3; i++) {
		PressToolButton(w, "Contract");
		titles << Title(w);
	}
	EXPECT_EQ(titles, (QStringList{"Minutes", "Seconds", "Years"}));
	EXPECT_EQ(w.Period(), 6);
	PressToolButton(w, "Expand");
	EXPECT_EQ(Title(w), "Seconds") << "longer than Decade wraps to Minute";
	EXPECT_EQ(w.Period(), 0);
	EXPECT_EQ(Control<QToolButton>(w, "Contract")->toolTip(), "Changes to a shorter time range graph (Page Up)");
	EXPECT_EQ(Control<QToolButton>(w, "Expand")->toolTip(), "Changes to a longer time range graph (Page down)");
}

// Samples of a row fall into the same second, so -3 and -47 together give one point. The value
// axis needs a real range even with no point or a single one, where the largest and smallest
// values are equal.
TEST(WithDeviceChartAvWin, EmptyAndSingleAveragesStayDrawable)
{
	const LOCAL_TIME now = Date(2024, 5, 15);
	struct ROW {
		const char* name;
		std::vector<double> values;
	};
	const ROW rows[] = {{"no value", {}}, {"one zero", {0}}, {"negatives", {-3, -47}}, {"a fraction", {0.25}}};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.name);
		AVERAGES av;
		av.Roll(now);
		for(double v : row.values)
			av.AddSample(v, now);
		WithDeviceChartAvWin w("c", "", av, now, 0);
		const QValueAxis* y = w.Plot()->YAxis();
		EXPECT_LT(y->min(), y->max());
		EXPECT_GT(y->tickInterval(), 0);
		EXPECT_EQ(w.Plot()->Series()->count(), row.values.empty() ? 0 : 1);
		for(const CHART_POINT& p : w.Points()) {
			// The comparison is strict, so a lone 0 needs an axis that reaches below zero as well
			// as above it.
			EXPECT_LT(y->min(), p.Y);
			EXPECT_GT(y->max(), p.Y);
		}
	}
}

TEST(WithDeviceChartAvWin, FollowsTheAveragesAndReleasesTheSeriesOnClose)
{
	AV_FIXTURE f;
	WithDeviceChartAvWin w("c", "", f.av, f.now, 2);
	const std::size_t before = w.Points().size();
	// A copy of the fixture's time with the hour changed keeps the date. No sample has been added
	// for hour 13 yet, so the next one adds a point instead of changing an existing average.
	LOCAL_TIME later = f.now;
	later.hour = 13;
	f.av.AddSample(30, later);
	w.Follow(f.av, later);
	EXPECT_EQ(w.Points().size(), before + 1);
	EXPECT_EQ(w.Plot()->Series()->count(), static_cast<int>(before + 1));
	// The axis ends half a slot after slot 13, which keeps the newest point off the edge.
	EXPECT_EQ(w.Plot()->XAxis()->max(), 13.5) << "the new hour is the current slot, at the right end";

	AnswerNextDialog<WithDeviceChartAvWin>([](WithDeviceChartAvWin& d) { Control<QPushButton>(d, "cancel")->click(); });
	w.exec();
	// Closing must empty both the window's own points and the series in the plot; the Follow call
	// after it must not fill them again.
	EXPECT_TRUE(w.Points().empty());
	EXPECT_EQ(w.Plot()->Series()->count(), 0);
	w.Follow(f.av, later);
	EXPECT_TRUE(w.Points().empty()) << "a closed window takes no more";
}

TEST(WithDeviceChartAvWin, DataTableAndProcessingShowTheDrawnPoints)
{
	AV_FIXTURE f;
	WithDeviceChartAvWin w("c", "Cel", f.av, f.now, 3);
	std::vector<QString> rows;
	AnswerNextDialog<WithChartDataWin>([&](WithChartDataWin& d) {
		QAbstractItemModel* m = d.Table()->model();
		// Days without a sample get no row, and the rows run in the order of the axis, with the
		// slot's label standing in for a time.
		for(int r = 0; r < m->rowCount(); r++)
			rows.push_back(m->index(r, 0).data().toString() + "|" + m->index(r, 1).data().toString());
		// Closing the inner dialog lets the button press return, after which the collected rows
		// are compared.
		d.reject();
	});
	PressToolButton(w, "Database");
	EXPECT_EQ(rows, (std::vector<QString>{"Fri|3", "Mon|47", "Wed|20"}));

	QString count, maximum;
	AnswerNextDialog<WithChartProcessingWin>([&](WithChartProcessingWin& d) {
		// Column 1 holds the figure itself: row 0 is the number of points and row 2 the maximum,
		// which carries the unit.
		count = d.Figures()->topLevelItem(0)->text(1);
		maximum = d.Figures()->topLevelItem(2)->text(1);
		d.reject();
	});
	PressToolButton(w, "Processing");
	EXPECT_EQ(count, "3");
	EXPECT_EQ(maximum, "47 Cel");
}
