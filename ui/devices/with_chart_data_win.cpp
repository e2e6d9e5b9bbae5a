#include "ui/devices/with_chart_data_win.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include "ui/devices/chart_parts.h"

namespace {

// The rows are made only as the view asks for them: a sample file may hold millions.
class POINTS_MODEL : public QAbstractTableModel {
public:
	POINTS_MODEL(std::vector<CHART_POINT> points, WithChartDataWin::X_LABEL xLabel, QStringList titles, QObject* parent)
	    : QAbstractTableModel(parent), points_(std::move(points)), xLabel_(std::move(xLabel)),
	      titles_(std::move(titles))
	{}
	int rowCount(const QModelIndex& parent) const override
	{
		return parent.isValid() ? 0 : static_cast<int>(points_.size());
	}
	int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
	QVariant data(const QModelIndex& index, int role) const override
	{
		if(!index.isValid() || static_cast<std::size_t>(index.row()) >= points_.size())
			return {};
		const CHART_POINT& p = points_[static_cast<std::size_t>(index.row())];
		if(role == Qt::TextAlignmentRole)
			return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
		if(role != Qt::DisplayRole)
			return {};
		if(index.column() == 0) {
			std::string text = xLabel_ ? xLabel_(p.X) : std::string();
			return text.empty() ? QString::number(p.X, 'g', 12) : QString::fromStdString(text).replace('\n', ' ');
		}
		return QString::number(p.Y, 'g', 10);
	}
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override
	{
		if(role != Qt::DisplayRole)
			return {};
		if(orientation == Qt::Vertical)
			return section + 1;
		return titles_.value(section);
	}

private:
	std::vector<CHART_POINT> points_;
	WithChartDataWin::X_LABEL xLabel_;
	QStringList titles_;
};

} // namespace

WithChartDataWin::WithChartDataWin(const QString& chartTitle, const QString& xTitle, const QString& yTitle,
                                   std::vector<CHART_POINT> points, X_LABEL xLabel, QWidget* parent)
    : QDialog(parent)
{
	setObjectName("ChartDataWin");
	setWindowTitle(tr("%1 - Data").arg(chartTitle));
	setSizeGripEnabled(true);
	table_ = new QTableView(this);
	table_->setObjectName("Data");
	table_->setModel(new POINTS_MODEL(std::move(points), std::move(xLabel), {xTitle, yTitle}, table_));
	table_->setSelectionBehavior(QAbstractItemView::SelectRows);
	table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
	table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
	table_->horizontalHeader()->setStretchLastSection(true);
	table_->setColumnWidth(0, table_->fontMetrics().horizontalAdvance("00:00:00 00/00/00") + 16);
	WithCloseButton(this, table_);
	resize(QSize(340, 360));
	// The newest values are the ones looked for.
	table_->scrollToBottom();
}
