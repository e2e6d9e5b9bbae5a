#include "eventlog/sql_worker.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace {

using CLOCK_POINT = std::chrono::steady_clock::time_point;

// The pauses between tries of a locked database grow from the first to the longest.
constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLongestPause{1000};

} // namespace

SQL_WORKER::SQL_WORKER(std::size_t capacity, std::chrono::milliseconds lockedRetry, SQL_BACKEND_MAKER maker,
                       std::function<void(const std::string&)> onFailure)
    : capacity_(capacity > 0 ? capacity : 1), lockedRetry_(lockedRetry), maker_(std::move(maker)),
      onFailure_(std::move(onFailure))
{
	thread_ = std::thread([this] { Run(); });
}

SQL_WORKER::~SQL_WORKER()
{
	Stop(0);
}

void SQL_WORKER::Connect(const SQL_CFG& cfg)
{
	{
		std::lock_guard lock(mutex_);
		if(stopping_)
			return;
		items_.push_back(ITEM{.connect = cfg, .row = {}});
		reported_ = false;
	}
	wake_.notify_one();
}

bool SQL_WORKER::Push(SQL_ROW row)
{
	bool report = false;
	{
		std::lock_guard lock(mutex_);
		if(stopping_)
			return false;
		if(rows_ >= capacity_) {
			// The oldest waiting row makes room; connection requests stay.
			for(auto it = items_.begin(); it != items_.end(); ++it) {
				if(!it->connect) {
					items_.erase(it);
					--rows_;
					++dropped_;
					break;
				}
			}
			report = !reported_;
			reported_ = true;
		}
		items_.push_back(ITEM{.connect = std::nullopt, .row = std::move(row)});
		++rows_;
	}
	wake_.notify_one();
	return report;
}

void SQL_WORKER::Stop(int graceMs)
{
	{
		std::lock_guard lock(mutex_);
		if(!stopping_) {
			stopping_ = true;
			deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
		}
	}
	wake_.notify_one();
	if(thread_.joinable())
		thread_.join();
}

std::uint64_t SQL_WORKER::Dropped() const
{
	std::lock_guard lock(mutex_);
	return dropped_;
}

bool SQL_WORKER::Idle() const
{
	std::lock_guard lock(mutex_);
	return items_.empty() && !busy_;
}

bool SQL_WORKER::Take(std::optional<SQL_CFG>& connect, std::vector<SQL_ROW>& batch)
{
	std::unique_lock lock(mutex_);
	busy_ = false;
	wake_.wait(lock, [this] { return stopping_ || !items_.empty(); });
	if(items_.empty())
		return false;
	if(stopping_ && std::chrono::steady_clock::now() >= deadline_) {
		dropped_ += rows_;
		items_.clear();
		rows_ = 0;
		return false;
	}
	if(items_.front().connect) {
		connect = std::move(items_.front().connect);
		items_.pop_front();
	}
	else {
		while(!items_.empty() && !items_.front().connect && batch.size() < kBatchRows) {
			batch.push_back(std::move(items_.front().row));
			items_.pop_front();
			--rows_;
		}
	}
	busy_ = true;
	return true;
}

void SQL_WORKER::OpenSession(std::unique_ptr<SQL_BACKEND>& backend, const SQL_CFG& cfg)
{
	backend.reset();
	if(cfg.Type < kSqlMySql || cfg.Type > kSqlOracle || !maker_)
		return;
	std::unique_ptr<SQL_BACKEND> session = maker_();
	std::string failure;
	if(session && session->Open(cfg, failure))
		backend = std::move(session);
	else if(onFailure_ && !failure.empty())
		onFailure_(failure);
}

void SQL_WORKER::Run()
{
	std::unique_ptr<SQL_BACKEND> backend;
	std::vector<SQL_ROW> batch;
	for(;;) {
		std::optional<SQL_CFG> connect;
		batch.clear();
		if(!Take(connect, batch))
			break;
		if(connect)
			OpenSession(backend, *connect);
		else if(backend)
			Store(*backend, batch);
	}
	backend.reset();
	ReportLost();
	std::lock_guard lock(mutex_);
	busy_ = false;
}

void SQL_WORKER::Store(SQL_BACKEND& backend, const std::vector<SQL_ROW>& batch)
{
	const CLOCK_POINT giveUp = std::chrono::steady_clock::now() + lockedRetry_;
	std::chrono::milliseconds pause = kFirstPause;
	std::size_t stored = 0;
	for(;;) {
		const SQL_STORED result = backend.Insert(batch.data() + stored, batch.size() - stored);
		stored += std::min(result.rows, batch.size() - stored);
		if(stored == batch.size()) {
			ReportLost();
			lossReported_ = false;
			return;
		}
		const CLOCK_POINT now = std::chrono::steady_clock::now();
		if(!result.locked || now >= giveUp || !Pause(std::min(now + pause, giveUp))) {
			Lost(batch.size() - stored, result);
			return;
		}
		pause = std::min(pause * 2, kLongestPause);
	}
}

bool SQL_WORKER::Pause(CLOCK_POINT until)
{
	std::unique_lock lock(mutex_);
	for(;;) {
		const CLOCK_POINT now = std::chrono::steady_clock::now();
		if(stopping_ && now >= deadline_)
			return false;
		if(now >= until)
			return true;
		wake_.wait_until(lock, stopping_ ? std::min(until, deadline_) : until);
	}
}

void SQL_WORKER::Lost(std::size_t rows, const SQL_STORED& failure)
{
	lost_ += rows;
	lostReason_ = failure.locked ? std::string("The SQL log's database stayed locked")
	                             : fmt::format("The SQL log's database failed ({})", failure.error);
	// While a report is out and the database still fails, further losses are only counted.
	if(!lossReported_) {
		lossReported_ = true;
		ReportLost();
	}
}

void SQL_WORKER::ReportLost()
{
	if(lost_ == 0)
		return;
	const std::size_t lost = std::exchange(lost_, 0);
	if(onFailure_)
		onFailure_(
		    fmt::format("{}: {}", lostReason_,
		                lost == 1 ? std::string("1 row was dropped") : fmt::format("{} rows were dropped", lost)));
}
