#include "app/log_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QTimerEvent>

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

// Marks a row's time as packed digits.
constexpr std::uint32_t kPackedTime = 0x80000000u;
// The log's own form of a time stamp; each 0 stands for a digit.
constexpr std::string_view kTimeForm = "0000/00/00 00:00:00";
static_assert(kTimeForm.size() == std::tuple_size_v<LOG_MODEL::TIME_TEXT>);

// The fourteen digits of a time stamp in the log's form, four bits each, the first digit
// highest: packed stamps compare as their texts do. False for any other text.
bool PackTime(std::string_view time, std::uint32_t (&packed)[2])
{
	if(time.size() != kTimeForm.size())
		return false;
	std::uint64_t digits = 0;
	for(size_t i = 0; i < kTimeForm.size(); ++i) {
		const char c = time[i];
		if(kTimeForm[i] != '0') {
			if(c != kTimeForm[i])
				return false;
		}
		else if(c >= '0' && c <= '9') {
			digits = digits << 4 | static_cast<std::uint64_t>(c - '0');
		}
		else {
			return false;
		}
	}
	packed[0] = kPackedTime | static_cast<std::uint32_t>(digits >> 32);
	packed[1] = static_cast<std::uint32_t>(digits);
	return true;
}

std::uint64_t PackedDigits(const std::uint32_t (&packed)[2])
{
	return std::uint64_t{packed[0] & ~kPackedTime} << 32 | packed[1];
}

std::string_view UnpackTime(const std::uint32_t (&packed)[2], LOG_MODEL::TIME_TEXT& out)
{
	std::uint64_t digits = PackedDigits(packed);
	for(size_t i = out.size(); i-- > 0;) {
		if(kTimeForm[i] == '0') {
			out[i] = static_cast<char>('0' + (digits & 15));
			digits >>= 4;
		}
		else {
			out[i] = kTimeForm[i];
		}
	}
	return std::string_view(out.data(), out.size());
}

} // namespace

bool LOG_MODEL::ROW::TimePacked() const
{
	return (time[0] & kPackedTime) != 0;
}

const char* LOG_MODEL::Text(const ROW& row) const
{
	const std::uint32_t index = row.block - static_cast<std::uint32_t>(firstBlock_);
	return blocks_[index].data.data() + row.offset;
}

std::string_view LOG_MODEL::Part(const ROW& row, int part, TIME_TEXT& buffer) const
{
	if(part == 0 && row.TimePacked())
		return UnpackTime(row.time, buffer);
	const std::uint32_t begin = part == 0 ? 0 : part == 1 ? row.TimeEnd() : row.ends[part - 2];
	const std::uint32_t end = part == 0 ? row.TimeEnd() : row.ends[part - 1];
	return std::string_view(Text(row) + begin, end - begin);
}

LOG_MODEL::LOG_MODEL(QObject* parent) : QAbstractTableModel(parent) {}

void LOG_MODEL::SetShowSource(bool showSource)
{
	beginResetModel();
	showSource_ = showSource;
	shown_ = rows_.size();
	endResetModel();
}

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] void LOG_MODEL::Append(std::string_view time, std::string_view source, std::string_view type,
                                    std::string_view message)
{
	if(rows_.size() >= static_cast<size_t>(maxRows_)) {
		Flush();
		DropOldest();
	}
	ROW row;
	// The lines of one second share their stamp, which is packed once.
	bool packed =
	    (lastStampDigits_[0] & kPackedTime) != 0 && time == std::string_view(lastStamp_.data(), lastStamp_.size());
	if(packed) {
		row.time[0] = lastStampDigits_[0];
		row.time[1] = lastStampDigits_[1];
	}
	else if((packed = PackTime(time, row.time))) {
		std::memcpy(lastStamp_.data(), time.data(), lastStamp_.size());
		lastStampDigits_[0] = row.time[0];
		lastStampDigits_[1] = row.time[1];
	}
	if(!packed) {
		row.time[0] = 0;
		row.time[1] = static_cast<std::uint32_t>(time.size());
	}
	const std::string_view parts[] = {packed ? std::string_view() : time, source, type, message};
	size_t size = 0;
	for(const std::string_view part : parts)
		size += part.size();
	char* at = Store(size, row.block, row.offset);
	std::uint32_t end = 0;
	for(int i = 0; i < 4; ++i) {
		if(!parts[i].empty())
			std::memcpy(at + end, parts[i].data(), parts[i].size());
		end += static_cast<std::uint32_t>(parts[i].size());
		if(i > 0)
			row.ends[i - 1] = end;
	}
	rows_.push_back(row);
	if(!held_ && !flushTimer_.isActive())
		flushTimer_.start(0, this);
}

void LOG_MODEL::timerEvent(QTimerEvent* event)
{
	if(event->timerId() != flushTimer_.timerId()) {
		QAbstractTableModel::timerEvent(event);
		return;
	}
	flushTimer_.stop();
	if(!held_)
		Flush();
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

// Hot: every logged line runs through here (the hot functions sit together in the program).
[[gnu::hot]] char* LOG_MODEL::Store(size_t size, std::uint32_t& block, std::uint32_t& offset)
{
	// At least a byte each: no two rows start at the same place, so where a row starts
	// tells the order the rows came in.
	size = std::max<size_t>(size, 1);
	if(textRoom_ < size)
		OpenBlock(size);
	char* at = textAt_;
	block = textBlock_;
	offset = textOffset_;
	textAt_ += size;
	textOffset_ += static_cast<std::uint32_t>(size);
	textRoom_ -= size;
	++textRows_;
	return at;
}

void LOG_MODEL::OpenBlock(size_t size)
{
	CountTextRows();
	BLOCK fresh;
	fresh.size = std::max(kLogBlockSize, size);
	if(fresh.size == kLogBlockSize && !spareBlocks_.empty()) {
		fresh.data = std::move(spareBlocks_.back());
		spareBlocks_.pop_back();
	}
	else {
		fresh.data = PAGES(fresh.size);
	}
	textAt_ = fresh.data.data();
	textRoom_ = fresh.size;
	textOffset_ = 0;
	blocks_.push_back(std::move(fresh));
	textBlock_ = static_cast<std::uint32_t>(firstBlock_ + blocks_.size() - 1);
}

void LOG_MODEL::CountTextRows()
{
	if(textRows_ != 0) {
		blocks_.back().rows += textRows_;
		textRows_ = 0;
	}
}

void LOG_MODEL::Release(const ROW& row)
{
	BLOCK& block = blocks_[row.block - static_cast<std::uint32_t>(firstBlock_)];
	if(--block.rows == 0) {
		// Appending goes on in a fresh block; this one waits to be used again.
		if(row.block == textBlock_)
			textRoom_ = 0;
		if(block.size == kLogBlockSize && spareBlocks_.size() < kMaxSpareBlocks)
			spareBlocks_.push_back(std::move(block.data));
		block.data = PAGES();
		block.size = 0;
	}
	while(!blocks_.empty() && !blocks_.front().data) {
		blocks_.pop_front();
		++firstBlock_;
	}
}

void LOG_MODEL::DropOldest()
{
	CountTextRows();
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
	// Sorted: the oldest rows are spread over the list. Rows arrive in a strict order, so
	// the `drop` oldest are those before the one that came next.
	std::vector<std::uint64_t> arrivals(rows_.size());
	for(size_t i = 0; i < rows_.size(); ++i)
		arrivals[i] = rows_[i].Arrival();
	std::uint64_t oldestKept = UINT64_MAX;
	if(drop < arrivals.size()) {
		std::nth_element(arrivals.begin(), arrivals.begin() + static_cast<std::ptrdiff_t>(drop), arrivals.end());
		oldestKept = arrivals[drop];
	}
	beginResetModel();
	size_t kept = 0;
	for(size_t i = 0; i < rows_.size(); ++i) {
		const ROW row = rows_[i];
		if(row.Arrival() < oldestKept)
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
	textRoom_ = 0;
	textRows_ = 0;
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
		seqs.push_back(rows_[static_cast<size_t>(index.row())].Arrival());
	std::vector<ROW> sorted(rows_.size());
	for(size_t i = 0; i < rows_.size(); ++i)
		sorted[i] = rows_[i];
	const auto less = [&](const ROW& a, const ROW& b) {
		if(part == 0 && a.TimePacked() && b.TimePacked())
			return PackedDigits(a.time) < PackedDigits(b.time);
		TIME_TEXT bufferA, bufferB;
		return Part(a, part, bufferA) < Part(b, part, bufferB);
	};
	std::stable_sort(sorted.begin(), sorted.end(),
	                 [&](const ROW& a, const ROW& b) { return descending ? less(b, a) : less(a, b); });
	for(size_t i = 0; i < sorted.size(); ++i)
		rows_[i] = sorted[i];
	inArrivalOrder_ = false;
	if(!before.isEmpty()) {
		// Keep the cursor and selection on the same rows.
		std::unordered_map<std::uint64_t, int> rowOf;
		for(size_t i = 0; i < rows_.size(); ++i)
			rowOf.emplace(rows_[i].Arrival(), static_cast<int>(i));
		QModelIndexList after;
		for(qsizetype i = 0; i < before.size(); ++i)
			after.push_back(index(rowOf[seqs[static_cast<size_t>(i)]], before[i].column()));
		changePersistentIndexList(before, after);
	}
	emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::string_view LOG_MODEL::Field(int row, int column, TIME_TEXT& buffer) const
{
	if(row < 0 || row >= Rows() || column < 0 || column >= columnCount())
		return {};
	return Part(rows_[static_cast<size_t>(row)], PartOf(column), buffer);
}

std::string LOG_MODEL::Field(int row, int column) const
{
	TIME_TEXT buffer;
	return std::string(Field(row, column, buffer));
}

LOG_ENTRY LOG_MODEL::Entry(int row) const
{
	if(row < 0 || row >= Rows())
		return {};
	const ROW& r = rows_[static_cast<size_t>(row)];
	TIME_TEXT buffer;
	return LOG_ENTRY{std::string(Part(r, 0, buffer)), std::string(Part(r, 1, buffer)), std::string(Part(r, 2, buffer)),
	                 std::string(Part(r, 3, buffer))};
}

std::string LOG_MODEL::ExportText(char columnSep, char lineSep) const
{
	std::string out;
	size_t size = 0;
	for(size_t i = 0; i < rows_.size(); ++i)
		size += rows_[i].Size() + (rows_[i].TimePacked() ? kTimeForm.size() : 0) + 4;
	out.reserve(size);
	TIME_TEXT buffer;
	for(size_t i = 0; i < rows_.size(); ++i) {
		const ROW& row = rows_[i];
		out.append(Part(row, 0, buffer)).append(1, columnSep);
		if(showSource_)
			out.append(Part(row, 1, buffer)).append(1, columnSep);
		out.append(Part(row, 2, buffer)).append(1, columnSep);
		out.append(Part(row, 3, buffer)).append(1, lineSep);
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
	TIME_TEXT buffer;
	return ToQString(Field(index.row(), index.column(), buffer));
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
