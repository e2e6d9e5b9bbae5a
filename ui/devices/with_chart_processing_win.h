#pragma once

// "Chart processing": what the points of a chart tell, taken when it opens: their figures
// (count, extremes, mean, root mean square, standard deviation), a fitted trend with its
// equation, their frequency spectrum under a chosen window, and a moving average. OK hands
// back the choices, so the chart can draw the trend and the smoothed series over itself.

#include <QDialog>
#include <vector>

#include "charts/chart_processing.h"
#include "devices/averages.h"

class CHART_PLOT;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTreeWidget;

// How a chart's x reads, for the dialog's wording.
struct CHART_X {
	QString Unit;          // one step of x: "second", "slot" (the trend per step)
	QString Steps;         // several: "seconds", "slots"
	double Origin = 0;     // the trend's equation counts x from here
	QString Variable;      // x - Origin in the equation: "t", "x"
	QString Meaning;       // what that variable is, shown under the equation
	QString FrequencyUnit; // cycles per step of x: "Hz", "per slot"
};

class WithChartProcessingWin : public QDialog {
	Q_OBJECT
public:
	WithChartProcessingWin(const QString& chartTitle, const QString& units, const CHART_X& x,
	                       std::vector<CHART_POINT> points, const CHART_PROCESSING& choices, QWidget* parent = nullptr);

	// The choices as the controls show them.
	[[nodiscard]] CHART_PROCESSING Choices() const;

	[[nodiscard]] QTreeWidget* Figures() const { return list_; }
	[[nodiscard]] CHART_PLOT* Spectrum() const { return spectrum_; }

private:
	QWidget* BuildTrend(const CHART_PROCESSING& choices);
	QWidget* BuildSmoothing(const CHART_PROCESSING& choices);
	QWidget* BuildSpectrum(const CHART_PROCESSING& choices);
	void ShowTrend();
	void ShowSpectrum();

	std::vector<CHART_POINT> points_;
	QString units_;
	CHART_X x_;
	QTreeWidget* list_;
	QComboBox* degree_ = nullptr;
	QLabel* equation_ = nullptr;
	QLabel* fit_ = nullptr;
	QCheckBox* drawTrend_ = nullptr;
	QSpinBox* smoothWidth_ = nullptr;
	QCheckBox* drawSmooth_ = nullptr;
	QComboBox* window_ = nullptr;
	CHART_PLOT* spectrum_ = nullptr;
	QLabel* peak_ = nullptr;
};
