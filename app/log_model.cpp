#include "app/log_model.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "eventlog/page_memory.h"

namespace {

// Rows dropped at once when the list is full: a full list never holds more than its
// limit, and the cost of dropping, which grows with the rows the views keep, is shared by
// many appends (a hundredth of the limit, at least kMinDropBatch).
constexpr size_t kMinDropBatch = 1000;
// Free blocks kept for the texts of new rows: a full list frees about as many as it fills.
constexpr size_t kMaxSpareBlocks = 2;

QString ToQString(std::string_view text)
{
	return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string_view LOG_MODEL::ROW::Part(int part) const
{
	const std::uint32_t begin = part == 0 ? 0 : ends[part - 1];
	return std::string_view(text + begin, ends[part] - begin);
}

LOG_MODEL::LOG_MODEL(QObject* parent) : QAbstractTableModel(parent) {}

void LOG_MODEL::SetShowSource(bool showSource)
{
	beginResetModel();
	showSource_ = showSource;
	shown_ = rows_.size();
	endResetModel();
}

void LOG_MODEL::Append(std::string_view time, std::string_view source, std::string_view type, std::string_view message)
{
	if(rows_.size() >= static_cast<size_t>(maxRows_)) {
		Flush();
		DropOldest();
	}
	ROW row;
	const std::string_view parts[] = {time, source, type, message};
	size_t size = 0;
	for(const std::string_view part : parts)
		size += part.size();
	char* at = Store(size, row.block);
	row.text = at;
	std::uint32_t end = 0;
	for(int i = 0; i < 4; ++i) {
		if(!parts[i].empty())
			std::memcpy(at + end, parts[i].data(), parts[i].size());
		end += static_cast<std::uint32_t>(parts[i].size());
		row.ends[i] = end;
	}
	row.seq = nextSeq_++;
	rows_.push_back(row);
	if(!flushPosted_ && !held_) {
		flushPosted_ = true;
		QMetaObject::invokeMethod(
		    this,
		    [this] {
			    flushPosted_ = false;
			    if(!held_)
				    Flush();
		    },
		    Qt::QueuedConnection);
	}
}

void LOG_MODEL::Release()
{
	held_ = false;
	Flush();
}

void LOG_MODEL::Flush()
{
	if(shown_ == rows_.size())
		return;
	// The rows are stored already; the views learn of them in one insertion.
	beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(rows_.size()) - 1);
	shown_ = rows_.size();
	endInsertRows();
	emit RowsAdded();
}

char* LOG_MODEL::Store(size_t size, std::uint64_t& block)
{
	if(blocks_.empty() || blocks_.back().size - blocks_.back().used < size) {
		BLOCK fresh;
		fresh.size = std::max(kLogBlockSize, size);
		if(fresh.size == kLogBlockSize && !spareBlocks_.empty()) {
			fresh.data = std::move(spareBlocks_.back());
			spareBlocks_.pop_back();
		}
		else {
			fresh.data = PAGES(fresh.size);
		}
		blocks_.push_back(std::move(fresh));
	}
	BLOCK& last = blocks_.back();
	char* at = last.data.data() + last.used;
	last.used += size;
	++last.rows;
	block = firstBlock_ + blocks_.size() - 1;
	return at;
}

void LOG_MODEL::Release(const ROW& row)
{
	BLOCK& block = blocks_[static_cast<size_t>(row.block - firstBlock_)];
	if(--block.rows == 0) {
		// Appending goes on in a fresh block; this one waits to be used again.
		if(block.size == kLogBlockSize && spareBlocks_.size() < kMaxSpareBlocks)
			spareBlocks_.push_back(std::move(block.data));
		block.data = PAGES();
		block.size = block.used = 0;
	}
	while(!blocks_.empty() && !blocks_.front().data) {
		blocks_.pop_front();
		++firstBlock_;
	}
}

void LOG_MODEL::DropOldest()
{
	const size_t batch = std::max(kMinDropBatch, static_cast<size_t>(maxRows_) / 100);
	const size_t drop = std::min(batch, rows_.size());
	if(inArrivalOrder_) {
		beginRemoveRows(QModelIndex(), 0, static_cast<int>(drop) - 1);
		for(size_t i = 0; i < drop; ++i)
			Release(rows_[i]);
		rows_.pop_front(drop);
		shown_ -= drop;
		endRemoveRows();
		return;
	}
	// Sorted: the oldest rows are spread over the list.
	std::uint64_t oldestKept = nextSeq_;
	for(size_t i = 0; i < rows_.size(); ++i)
		oldestKept = std::min(oldestKept, rows_[i].seq);
	oldestKept += drop;
	beginResetModel();
	size_t kept = 0;
	for(size_t i = 0; i < rows_.size(); ++i) {
		const ROW row = rows_[i];
		if(row.seq < oldestKept)
			Release(row);
		else
			rows_[kept++] = row;
	}
	rows_.truncate(kept);
	shown_ = rows_.size();
	endResetModel();
}

void LOG_MODEL::Clear()
{
	beginResetModel();
	rows_.clear();
	blocks_.clear();
	spareBlocks_.clear();
	shown_ = 0;
	inArrivalOrder_ = true;
	endResetModel();
}

void LOG_MODEL::Sort(int column, bool descending)
{
	if(column < 0 || column >= columnCount()) {
		// No sort column: the list falls back to its first column, ascending.
		column = 0;
		descending = false;
	}
	Flush();
	sortColumn_ = column;
	descending_ = descending;
	const int part = PartOf(column);
	emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
	const QModelIndexList before = persistentIndexList();
	std::vector<std::uint64_t> seqs;
	seqs.reserve(static_cast<size_t>(before.size()));
	for(const QModelIndex& index : before)
		seqs.push_back(rows_[static_cast<size_t>(index.row())].seq);
	std::vector<ROW> sorted(rows_.size());
	for(size_t i = 0; i < rows_.size(); ++i)
		sorted[i] = rows_[i];
	std::stable_sort(sorted.begin(), sorted.end(), [&](const ROW& a, const ROW& b) {
		return descending ? b.Part(part) < a.Part(part) : a.Part(part) < b.Part(part);
	});
	for(size_t i = 0; i < sorted.size(); ++i)
		rows_[i] = sorted[i];
	inArrivalOrder_ = false;
	if(!before.isEmpty()) {
		// Keep the cursor and selection on the same rows.
		std::unordered_map<std::uint64_t, int> rowOf;
		for(size_t i = 0; i < rows_.size(); ++i)
			rowOf.emplace(rows_[i].seq, static_cast<int>(i));
		QModelIndexList after;
		for(qsizetype i = 0; i < before.size(); ++i)
			after.push_back(index(rowOf[seqs[static_cast<size_t>(i)]], before[i].column()));
		changePersistentIndexList(before, after);
	}
	emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::string_view LOG_MODEL::Field(int row, int column) const
{
	if(row < 0 || row >= Rows() || column < 0 || column >= columnCount())
		return {};
	return rows_[static_cast<size_t>(row)].Part(PartOf(column));
}

LOG_ENTRY LOG_MODEL::Entry(int row) const
{
	if(row < 0 || row >= Rows())
		return {};
	const ROW& r = rows_[static_cast<size_t>(row)];
	return LOG_ENTRY{std::string(r.Part(0)), std::string(r.Part(1)), std::string(r.Part(2)), std::string(r.Part(3))};
}

std::string LOG_MODEL::ExportText(char columnSep, char lineSep) const
{
	std::string out;
	size_t size = 0;
	for(size_t i = 0; i < rows_.size(); ++i)
		size += rows_[i].Size() + 4;
	out.reserve(size);
	for(size_t i = 0; i < rows_.size(); ++i) {
		const ROW& row = rows_[i];
		out.append(row.Part(0)).append(1, columnSep);
		if(showSource_)
			out.append(row.Part(1)).append(1, columnSep);
		out.append(row.Part(2)).append(1, columnSep);
		out.append(row.Part(3)).append(1, lineSep);
	}
	return out;
}

int LOG_MODEL::rowCount(const QModelIndex& parent) const
{
	return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int LOG_MODEL::columnCount(const QModelIndex& parent) const
{
	return parent.isValid() ? 0 : (showSource_ ? 4 : 3);
}

QVariant LOG_MODEL::data(const QModelIndex& index, int role) const
{
	if(role != Qt::DisplayRole || !index.isValid())
		return {};
	return ToQString(Field(index.row(), index.column()));
}

QVariant LOG_MODEL::headerData(int section, Qt::Orientation orientation, int role) const
{
	if(orientation != Qt::Horizontal || role != Qt::DisplayRole)
		return {};
	static const char* const kTitles[] = {QT_TR_NOOP("Time"), QT_TR_NOOP("Source"), QT_TR_NOOP("Type"),
	                                      QT_TR_NOOP("Message")};
	const int part = PartOf(section);
	return part >= 0 && part < 4 ? tr(kTitles[part]) : QVariant();
}
