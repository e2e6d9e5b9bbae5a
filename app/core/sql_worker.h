#pragma once

// SQL_WORKER: the thread that talks to the database of the SQL event log. The caller queues
// connection requests and rows; the worker takes them in order, rows in batches. The queue
// holds at most `capacity` rows: a full queue drops its oldest row for each new one, so the
// caller never waits on the database, however slow it is.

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

#include "app/core/sql_log.h"

class SQL_WORKER {
public:
	// Rows handed to the backend in one call at most.
	static constexpr std::size_t kBatchRows = 256;

	SQL_WORKER(std::size_t capacity, SQL_BACKEND_MAKER maker, std::function<void(const std::string&)> onFailure);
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

	const std::size_t capacity_;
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
	std::thread thread_;
};
