/*
 * Shows a chart's points as a two-column table and turns them into text for the clipboard or a CSV
 * file. POINTS_MODEL owns the points and formats a cell when it is asked for; the view and
 * RowsText both read through it, so copied and exported values are the texts seen on screen. The
 * points are handed over at construction, and later changes to the chart do not reach the table.
 */
#include "ui/devices/with_chart_data_win.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "charts/chart_table_text.h"
#include "base/atomic_file.h"
#include "ui/common/file_chooser.h"
#include "ui/common/prompt.h"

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
		// Cells have no children, so a valid parent must get 0 here and in columnCount.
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
			// Without a label, or with an empty one, the bare number is shown. A label of two
			// lines, "a\nb", becomes "a b", which keeps a cell on one line here and in the copied
			// text.
			std::string text = xLabel_ ? xLabel_(p.X) : std::string();
			return text.empty() ? QString::number(p.X, 'g', 12) : QString::fromStdString(text).replace('\n', ' ');
		}
		// Ten significant digits hide rounding noise: 0.1 + 0.2 shows as 0.3. The export has this
		// precision too.
		return QString::number(p.Y, 'g', 10);
	}
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override
	{
		if(role != Qt::DisplayRole)
			return {};
		// Rows are numbered from 1 for the reader, while the model counts from 0.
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
	// setModel does not take ownership, so the table is made the model's parent and deletes it.
	table_->setModel(new POINTS_MODEL(std::move(points), std::move(xLabel), {xTitle, yTitle}, table_));
	table_->setSelectionBehavior(QAbstractItemView::SelectRows);
	table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
	table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
	table_->horizontalHeader()->setStretchLastSection(true);
	// The width comes from a sample text, not from the rows, so it costs the same for any number
	// of points.
	table_->setColumnWidth(0, table_->fontMetrics().horizontalAdvance("00:00:00 00/00/00") + 16);

	QPushButton* copy = new QPushButton(tr("Copy"), this);
	copy->setObjectName("Copy");
	copy->setToolTip(tr("Copies the selected rows, or all of them, to the clipboard (Ctrl + C)"));
	copy->setAutoDefault(false);
	QPushButton* exportCsv = new QPushButton(tr("Export CSV.."), this);
	exportCsv->setObjectName("Export");
	exportCsv->setToolTip(tr("Writes every row to a CSV file"));
	exportCsv->setAutoDefault(false);
	QPushButton* close = new QPushButton(tr("Close"), this);
	close->setObjectName("cancel");
	close->setDefault(true);
	connect(copy, &QPushButton::clicked, this, &WithChartDataWin::Copy);
	connect(exportCsv, &QPushButton::clicked, this, &WithChartDataWin::Export);
	connect(close, &QPushButton::clicked, this, &QDialog::reject);
	// Bound to the table, the shortcut works while the table or a child of it has the focus, and
	// comes before the view's own Ctrl + C, which copies just the current cell.
	QShortcut* copyKey = new QShortcut(QKeySequence::Copy, table_);
	copyKey->setContext(Qt::WidgetWithChildrenShortcut);
	connect(copyKey, &QShortcut::activated, this, &WithChartDataWin::Copy);
	QHBoxLayout* row = new QHBoxLayout;
	row->addWidget(copy);
	row->addWidget(exportCsv);
	row->addStretch(1);
	row->addWidget(close);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(table_, 1);
	box->addLayout(row);
	resize(QSize(std::max(340, sizeHint().width()), 360));
	// The newest values are the ones looked for.
	table_->scrollToBottom();
}

// Empty `rows` means every row, not none: Copy relies on this when nothing is selected, and Export
// passes it outright. Other rows must exist in the model and are written in the order given.
// Nothing is put between lines here, so ChartTableLine has to end each one itself.
std::string WithChartDataWin::RowsText(const std::vector<int>& rows, char separator, bool header) const
{
	const QAbstractItemModel* m = table_->model();
	const int columns = m->columnCount();
	std::string text;
	std::vector<std::string> cells(static_cast<std::size_t>(columns));
	// The views point into `cells`, which must not be resized after this. Each view is taken again
	// after its cell is assigned, since the assignment may move the string's characters.
	std::vector<std::string_view> views(cells.size());
	auto add = [&](auto cell) {
		for(int c = 0; c < columns; c++) {
			cells[static_cast<std::size_t>(c)] = cell(c).toString().toStdString();
			views[static_cast<std::size_t>(c)] = cells[static_cast<std::size_t>(c)];
		}
		text += ChartTableLine(views, separator);
	};
	if(header)
		add([m](int c) { return m->headerData(c, Qt::Horizontal); });
	const int count = rows.empty() ? m->rowCount() : static_cast<int>(rows.size());
	for(int i = 0; i < count; i++) {
		const int r = rows.empty() ? i : rows[static_cast<std::size_t>(i)];
		add([m, r](int c) { return m->index(r, c).data(); });
	}
	return text;
}

void WithChartDataWin::Copy()
{
	std::vector<int> rows;
	for(const QModelIndex& index : table_->selectionModel()->selectedRows())
		rows.push_back(index.row());
	// The selection lists rows in no promised order; sorting gives the order of the table.
	std::sort(rows.begin(), rows.end());
	QApplication::clipboard()->setText(QString::fromStdString(RowsText(rows, '\t', false)));
}

void WithChartDataWin::Export()
{
	FILE_CHOICE choice;
	choice.save = true;
	choice.title = tr("Export Chart Data");
	choice.filters = {tr("CSV files (*.csv)"), tr("All files (*)")};
	choice.defaultSuffix = "csv";
	// A slash in the chart's title would read as a folder: "A/B - Data" is proposed as "A_B -
	// Data.csv".
	choice.fileName = QString(windowTitle()).replace('/', '_') + ".csv";
	const std::optional<QString> path = ChooseFile(this, choice);
	if(!path)
		return;
	std::string error;
	// The whole text is built in memory before the file is written.
	if(!SaveFileAtomic(path->toStdString(), RowsText({}, ',', true), &error))
		Prompt(this, kPromptError, windowTitle(),
		       tr("The file \"%1\" could not be written: %2").arg(*path, QString::fromStdString(error)));
}
