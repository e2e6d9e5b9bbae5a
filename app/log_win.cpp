#include "app/log_win.h"

#include <chrono>
#include <fstream>
#include <utility>

#include <QFileInfo>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include "app/column_fit.h"
#include "eventlog/log_file.h"
#include "app/log_model.h"
#include "base/atomic_file.h"
#include "base/format.h"
#include "ui/common/file_chooser.h"

namespace {

// New rows reach a shown list at most this often (ms): a burst of lines would otherwise
// lay out and repaint the list after every event-loop turn, far more often than anyone can
// read it.
constexpr std::int64_t kPaintInterval = 40;

} // namespace

// A time stamp at least as wide as any other in the usual fonts, whose digits share one
// width.
const LOCAL_TIME LOG_WIN::kWidestLogTime = {2000, 12, 28, 20, 58, 58};

LOG_WIN::LOG_WIN(QWidget* parent, CLOCK& clock) : QTableView(parent), clock_(clock), model_(new LOG_MODEL(this))
{
	setModel(model_);
	// A plain list: no grid, no row numbers, one row selected at a time, Tab leaves the list.
	setShowGrid(false);
	setWordWrap(false);
	setCornerButtonEnabled(false);
	setTabKeyNavigation(false);
	setAlternatingRowColors(true);
	setSelectionMode(QAbstractItemView::SingleSelection);
	setSelectionBehavior(QAbstractItemView::SelectRows);
	setEditTriggers(QAbstractItemView::NoEditTriggers);
	setTextElideMode(Qt::ElideRight);
	setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
	setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
	// Rows of one fixed height: the view finds a row's place without measuring the others.
	verticalHeader()->hide();
	verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
	// The hidden row header follows a selection of its own that never changes: following the
	// list's cursor would make it place every row each time the cursor moves to a new row.
	rowHeaderSelection_ = new QItemSelectionModel(model_, this);
	verticalHeader()->setSelectionModel(rowHeaderSelection_);
	FollowRows(false);
	FitRowHeight();
	QHeaderView* columns = horizontalHeader();
	columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	columns->setHighlightSections(false);
	columns->setSectionsMovable(true);
	columns->setSectionsClickable(true);
	columns->setStretchLastSection(true);
	connect(columns, &QHeaderView::sectionClicked, this, &LOG_WIN::OnHeaderClicked);
	connect(model_, &LOG_MODEL::RowsAdded, this, &LOG_WIN::OnRowsAdded);
}

void LOG_WIN::FitRowHeight()
{
	// The height the item delegate gives a line of text in this font and style.
	QStyleOptionViewItem option;
	initViewItemOption(&option);
	option.text = QStringLiteral("Xg");
	option.features |= QStyleOptionViewItem::HasDisplay;
	const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
	verticalHeader()->setMinimumSectionSize(height);
	verticalHeader()->setDefaultSectionSize(height);
}

void LOG_WIN::changeEvent(QEvent* event)
{
	QTableView::changeEvent(event);
	if(event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
		FitRowHeight();
}

bool LOG_WIN::ShowSource() const
{
	return model_->ShowSource();
}

void LOG_WIN::SetColumns(const std::string& appName, bool showSource)
{
	appName_ = appName;
	model_->SetShowSource(showSource);
}

// The row header keeps a place for every row, and dropping rows from the front costs it a
// pass over all the rows it keeps. A hidden list needs no places: its row header leaves the
// rows alone and learns them again, in one pass, when the list shows.
void LOG_WIN::FollowRows(bool follow)
{
	QHeaderView* rows = verticalHeader();
	if(follow == (rows->model() == model_))
		return;
	QItemSelectionModel* const before = rows->selectionModel();
	rows->setModel(follow ? model_ : nullptr);
	// setModel makes a selection model each time; the row header follows its own.
	QItemSelectionModel* const made = rows->selectionModel();
	if(follow) {
		rows->setSelectionModel(rowHeaderSelection_);
		delete made;
	}
	if(before != rowHeaderSelection_)
		delete before;
}

void LOG_WIN::hideEvent(QHideEvent* event)
{
	QTableView::hideEvent(event);
	FollowRows(false);
}

void LOG_WIN::showEvent(QShowEvent* event)
{
	FollowRows(true);
	QTableView::showEvent(event);
	if(widthsShared_)
		return;
	widthsShared_ = true;
	// Relative widths Time 20, Source 20, Type 10, Message 50, unless widths were stored; no
	// less than a column's header text and cells need, and a full time stamp for Time.
	for(int col = 0; col + 1 < model_->columnCount(); ++col)
		if(horizontalHeader()->sectionSize(col) != horizontalHeader()->defaultSectionSize())
			return;
	const int shares[] = {20, 20, 10, 50};
	const int width = std::max(viewport()->width(), 400);
	const int total = ShowSource() ? 100 : 80;
	const QString timeSample = QString::fromStdString(LogTimeText(kWidestLogTime));
	for(int col = 0; col + 1 < model_->columnCount(); ++col) {
		const int share = shares[ShowSource() || col == 0 ? col : col + 1];
		const int fit = ColumnFitWidth(this, col, col == 0 ? timeSample : QString());
		setColumnWidth(col, std::max(width * share / total, fit));
	}
}

// Every logged event comes through here. This and the functions it calls for each line are
// marked hot, so the compiler places them together: a line then touches few pages of code,
// and each page it touches after the write's system call costs a page-table walk.
[[gnu::hot]] const std::string& LOG_WIN::AddLine(const std::string& source, const std::string& type,
                                                 const std::string& message, const LOCAL_TIME& at)
{
	if(!(at == timeAt_)) {
		timeAt_ = at;
		timeText_ = LogTimeText(at);
	}
	const std::string_view time = timeText_;
	const bool withSource = model_->ShowSource();
	model_->Append(time, withSource ? std::string_view(source) : std::string_view(), type, message);
	const std::string_view sourceView = source;
	linesAdded_ = true;
	fileLine_.clear();
	AppendLogFileLine(fileLine_, time, withSource ? &sourceView : nullptr, type, message);
	return fileLine_;
}

void LOG_WIN::OnRowsAdded()
{
	if(isVisible())
		HoldBatches();
	if(!std::exchange(linesAdded_, false) || !AutoScroll)
		return;
	// Only the cursor moves: selecting each new row would cost more than the row itself.
	const QModelIndex last = model_->index(model_->rowCount() - 1, 0);
	selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
	// A hidden list is laid out only when it shows.
	if(isVisible())
		scrollTo(last);
}

void LOG_WIN::HoldBatches()
{
	// Each batch lays out all rows again (the view places rows from the first one on), so
	// while the list was painted a moment ago, the next lines wait for the end of the
	// interval and come as one batch.
	if(paintedAt_ < 0 || model_->Held() || clock_.MonotonicMs() - paintedAt_ >= kPaintInterval)
		return;
	model_->Hold();
	releaseAt_ = paintedAt_ + kPaintInterval;
	ReleaseBatchesInTime();
}

void LOG_WIN::ReleaseBatchesInTime()
{
	// On the window's clock: a timer that fires a little early waits for the rest.
	const std::int64_t left = releaseAt_ - clock_.MonotonicMs();
	if(left <= 0) {
		model_->Release();
		return;
	}
	QTimer::singleShot(std::chrono::milliseconds(left), this, &LOG_WIN::ReleaseBatchesInTime);
}

void LOG_WIN::paintEvent(QPaintEvent* event)
{
	QTableView::paintEvent(event);
	paintedAt_ = clock_.MonotonicMs();
}

void LOG_WIN::LoadLog(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	ReadLogLines(in, ShowSource(),
	             [this](LOG_ENTRY&& row) { model_->Append(row.Time, row.Source, row.Type, row.Data); });
	fileName_ = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
	folder_ = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

bool LOG_WIN::ExportTo(const std::string& path, char columnSep, char lineSep) const
{
	return SaveFileAtomic(path, model_->ExportText(columnSep, lineSep));
}

void LOG_WIN::ExportText(char columnSep, char lineSep, std::string& folder)
{
	FILE_CHOICE choice;
	choice.save = true;
	choice.title = tr("Choose File to Export Log");
	choice.filters = {QString::fromStdString(Format("%s export log files (*.txt)", appName_)), tr("All files (*)")};
	choice.defaultSuffix = "txt";
	choice.folder = QString::fromStdString(folder);
	choice.fileName = "Log.txt";
	const std::optional<QString> path = ChooseFile(this, choice);
	if(!path)
		return;
	folder = QFileInfo(*path).absolutePath().toStdString();
	// A failed write is not reported: the export is the user's copy, the log is unharmed.
	(void)ExportTo(path->toStdString(), columnSep, lineSep);
}

void LOG_WIN::ToggleScroll()
{
	AutoScroll = !AutoScroll;
	viewport()->update();
}

void LOG_WIN::OnHeaderClicked(int column)
{
	// A second click on the sort column turns the order round.
	SortBy(column, column == SortColumn() ? !SortDescending() : false);
}

void LOG_WIN::SortBy(int column, bool descending)
{
	model_->Sort(column, descending);
	horizontalHeader()->setSortIndicatorShown(true);
	horizontalHeader()->setSortIndicator(model_->SortColumn(),
	                                     model_->SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
	if(currentIndex().isValid())
		scrollTo(currentIndex());
}

int LOG_WIN::SortColumn() const
{
	return model_->SortColumn();
}
bool LOG_WIN::SortDescending() const
{
	return model_->SortDescending();
}

int LOG_WIN::RowCount() const
{
	return model_->Rows();
}

QString LOG_WIN::Cell(int row, int column) const
{
	LOG_MODEL::TIME_TEXT buffer;
	const std::string_view text = model_->Field(row, column, buffer);
	return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
