#pragma once

// The rows of a log list. The texts of the rows are stored one after another in large
// blocks, so a list of a million lines costs little memory and appending allocates nothing
// most of the time; the view asks only for the rows it shows. A time stamp in the form the
// log writes ("2027/01/05 09:00:00") is kept as packed digits beside the row instead of as
// text. The list keeps the newest kMaxLogRows rows (the log file keeps everything),
// dropping the oldest in batches; a block is free when the last of its rows has gone and
// takes the texts of new rows again.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include <QAbstractTableModel>
#include <QBasicTimer>

#include "eventlog/chunk_ring.h"
#include "eventlog/log_file.h"
#include "eventlog/page_memory.h"

inline constexpr int kMaxLogRows = 1'000'000;
// The texts of the rows go into blocks of this size; a longer text gets a block of its own.
inline constexpr size_t kLogBlockSize = kLargePage;

class LOG_MODEL : public QAbstractTableModel {
	Q_OBJECT
public:
	explicit LOG_MODEL(QObject* parent = nullptr);

	// Columns "Time", ("Source",) "Type", "Message"; rows read before keep their texts.
	void SetShowSource(bool showSource);
	bool ShowSource() const { return showSource_; }

	// Rows appended reach the views in one batch per event-loop turn (or at Flush); until
	// then rowCount leaves them out, while Field, Entry, ExportText and Sort take them in.
	void Append(std::string_view time, std::string_view source, std::string_view type, std::string_view message);
	// Hands the rows appended since the last batch to the views; emits RowsAdded when there
	// were any.
	void Flush();
	// While held, appended rows wait past the end of their turn until Release, which hands
	// them on in one batch.
	void Hold() { held_ = true; }
	void Release();
	bool Held() const { return held_; }
	// The rows, those not yet handed to the views included.
	int Rows() const { return static_cast<int>(rows_.size()); }
	void Clear();
	// The most rows the list keeps (kMaxLogRows unless a test makes it smaller).
	void SetMaxRows(int maxRows) { maxRows_ = maxRows; }

	// Sorts by `column` (-1: none, which sorts by the time ascending); the order is kept
	// for rows appended later only as far as they go to the end.
	void Sort(int column, bool descending);
	int SortColumn() const { return sortColumn_; }
	bool SortDescending() const { return descending_; }

	// Room for a time stamp that is kept packed.
	using TIME_TEXT = std::array<char, 19>;
	// The text of a row, in the list's current order; column counts as shown. A packed time
	// stamp is written into `buffer`, which the result then points into.
	std::string_view Field(int row, int column, TIME_TEXT& buffer) const;
	std::string Field(int row, int column) const;
	LOG_ENTRY Entry(int row) const;

	// The rows in their current order as text: the fields separated by `columnSep`, each
	// row ended by `lineSep`.
	std::string ExportText(char columnSep, char lineSep) const;

	int rowCount(const QModelIndex& parent = QModelIndex()) const override;
	int columnCount(const QModelIndex& parent = QModelIndex()) const override;
	QVariant data(const QModelIndex& index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
	// A batch of appended rows reached the views.
	void RowsAdded();

protected:
	void timerEvent(QTimerEvent* event) override;

private:
	// 28 bytes: a million rows are 28 MB besides their texts.
	struct ROW {
		std::uint32_t block;   // the number of the block holding the texts (its low bits)
		std::uint32_t offset;  // where they start in it: (block, offset) grows with each row
		std::uint32_t ends[3]; // where the source, type and message end, from the start
		// The time stamp's digits, four bits each, with kPackedTime set; otherwise its text
		// comes first and this is its length.
		std::uint32_t time[2];
		std::uint64_t Arrival() const { return std::uint64_t{block} << 32 | offset; }
		bool TimePacked() const;
		std::uint32_t TimeEnd() const { return TimePacked() ? 0 : time[1]; }
		std::uint32_t Size() const { return ends[2]; }
	};
	struct BLOCK {
		PAGES data;
		size_t size = 0;
		size_t rows = 0; // the rows whose text is here (for the last block: see textRows_)
	};
	// Shown column to stored part (0 time, 1 source, 2 type, 3 message).
	int PartOf(int column) const { return showSource_ || column == 0 ? column : column + 1; }
	const char* Text(const ROW& row) const;
	std::string_view Part(const ROW& row, int part, TIME_TEXT& buffer) const;
	char* Store(size_t size, std::uint32_t& block, std::uint32_t& offset);
	void OpenBlock(size_t size);
	void CountTextRows();
	void Release(const ROW& row);
	void DropOldest();
	int maxRows_ = kMaxLogRows;

	CHUNK_RING<ROW> rows_;
	std::deque<BLOCK> blocks_;
	std::vector<PAGES> spareBlocks_; // free blocks of kLogBlockSize
	std::uint64_t firstBlock_ = 0;   // the number of blocks_.front()
	// Where the next text goes in the last block, kept here so that appending a row does not
	// look the block up; the rows stored there since it opened join its count when rows
	// are dropped or the next block opens.
	char* textAt_ = nullptr;
	size_t textRoom_ = 0; // 0: no block to write in
	std::uint32_t textBlock_ = 0;
	std::uint32_t textOffset_ = 0;
	size_t textRows_ = 0;
	size_t shown_ = 0; // rows the views know of; the rest wait for the next batch
	// Runs once at the end of the event-loop turn that appended rows, to hand them on. A
	// timer rather than a posted event: posting wakes the event loop with a system call,
	// one for every batch.
	QBasicTimer flushTimer_;
	bool held_ = false; // batches wait for Release
	bool inArrivalOrder_ = true;
	bool showSource_ = false;
	int sortColumn_ = -1;
	bool descending_ = false;
	// The last time stamp packed, and its digits (kPackedTime clear: none yet).
	TIME_TEXT lastStamp_{};
	std::uint32_t lastStampDigits_[2] = {};
};
