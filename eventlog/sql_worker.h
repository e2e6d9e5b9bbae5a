#pragma once

// SQL_WORKER: the thread that talks to the database of the SQL event log. The caller queues
// connection requests and rows; the worker takes them in order, rows in batches. The queue
// holds at most `capacity` rows: a full queue drops its oldest row for each new one, so the
// caller never waits on the database, however slow it is. Rows that meet a database locked
// by another connection are tried again, with growing pauses, for `lockedRetry`; rows the
// database did not store are reported through the failure callback, once while the
// failures last and with the rest of the count once rows are stored again, so that the
// report's own row, lost with the others, cannot start a chain of reports.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "eventlog/sql_log.h"

class SQL_WORKER {
public:
	// Rows handed to the backend in one call at most.
	static constexpr std::size_t kBatchRows = 256;

	SQL_WORKER(std::size_t capacity, std::chrono::milliseconds lockedRetry, SQL_BACKEND_MAKER maker,
	           std::function<void(const std::string&)> onFailure);
	~SQL_WORKER();
	SQL_WORKER(const SQL_WORKER&) = delete;
	SQL_WORKER& operator=(const SQL_WORKER&) = delete;

	// Connect queues the closing of the open session and the opening of one for `cfg`.
	void Connect(const SQL_CFG& cfg);
	// Push queues a row; true the first time since the last Connect that a row was dropped.
	bool Push(SQL_ROW row);
	// Stop lets the worker store what waits until `graceMs` have passed, then ends it.
	void Stop(int graceMs);

	[[nodiscard]] std::uint64_t Dropped() const;
	[[nodiscard]] bool Idle() const;

private:
	struct ITEM {
		std::optional<SQL_CFG> connect; // a connection request, else a row
		SQL_ROW row;
	};

	void Run();
	// Takes the next work under the lock: a connection request, or a batch of rows. False
	// when the worker is to end.
	bool Take(std::optional<SQL_CFG>& connect, std::vector<SQL_ROW>& batch);
	void OpenSession(std::unique_ptr<SQL_BACKEND>& backend, const SQL_CFG& cfg);
	// Store hands the batch to the database, again while it is locked, and reports the rows
	// it could not store.
	void Store(SQL_BACKEND& backend, const std::vector<SQL_ROW>& batch);
	// Pause waits until `until`; false when the worker is to end first.
	bool Pause(std::chrono::steady_clock::time_point until);
	// Lost counts rows the database did not store and reports them unless a report is out;
	// ReportLost reports the rows counted since the last report.
	void Lost(std::size_t rows, const SQL_STORED& failure);
	void ReportLost();

	const std::size_t capacity_;
	const std::chrono::milliseconds lockedRetry_;
	const SQL_BACKEND_MAKER maker_;
	const std::function<void(const std::string&)> onFailure_;

	mutable std::mutex mutex_;
	std::condition_variable wake_;
	std::deque<ITEM> items_;
	std::size_t rows_ = 0; // rows in items_
	std::uint64_t dropped_ = 0;
	bool reported_ = false; // a drop since the last Connect was reported
	bool busy_ = false;     // the worker holds taken work
	bool stopping_ = false;
	std::chrono::steady_clock::time_point deadline_;
	// Worker thread only: whether lost rows were reported and no row stored since, the rows
	// lost since the last report and the reason of the last loss.
	bool lossReported_ = false;
	std::size_t lost_ = 0;
	std::string lostReason_;
	std::thread thread_;
};
