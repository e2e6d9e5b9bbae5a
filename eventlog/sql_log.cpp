#include "eventlog/sql_log.h"

#include <fmt/format.h>

#include "eventlog/sql_worker.h"
#include "devices/secret_field.h"

void SQL_CFG::Jsonize(JsonIO& io)
{
	io("Type", Type)("DataBase", DataBase)("Host", Host)("User", User);
	JsonizeSecret(io, "Pwd", Pwd, PwdUnread);
}

std::string SqlCut(std::string_view text, std::size_t width)
{
	std::size_t chars = 0;
	for(std::size_t i = 0; i < text.size(); ++i) {
		// Every byte that does not continue a sequence (10xxxxxx) starts a character.
		if((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
			if(chars == width)
				return std::string(text.substr(0, i));
			++chars;
		}
	}
	return std::string(text);
}

SQL_ROW MakeSqlRow(const LOCAL_TIME& when, std::string_view source, std::string_view type, std::string_view message)
{
	SQL_ROW row;
	row.Date = fmt::format("{:04}-{:02}-{:02}", when.year, when.month, when.day);
	row.Time = fmt::format("{} {:02}:{:02}:{:02}", row.Date, when.hour, when.minute, when.second);
	row.Source = SqlCut(source, kSqlSourceWidth);
	row.Type = SqlCut(type, kSqlTypeWidth);
	row.Message = SqlCut(message, kSqlMessageWidth);
	return row;
}

SQL_LOG::SQL_LOG(std::size_t queueRows, std::chrono::milliseconds lockedRetry)
    : queueRows_(queueRows), lockedRetry_(lockedRetry)
{}

SQL_LOG::~SQL_LOG()
{
	Close();
}

void SQL_LOG::Jsonize(JsonIO& io)
{
	io("Cfg", Cfg);
}

void SQL_LOG::SetBackend(SQL_BACKEND_MAKER maker, std::function<void(const std::string& failure)> onFailure)
{
	maker_ = std::move(maker);
	onFailure_ = std::move(onFailure);
}

void SQL_LOG::Connect()
{
	const bool used = Cfg.Type >= kSqlMySql && Cfg.Type <= kSqlOracle;
	if(!maker_ || (!worker_ && !used))
		return;
	if(!worker_)
		worker_ = std::make_unique<SQL_WORKER>(queueRows_, lockedRetry_, maker_, onFailure_);
	worker_->Connect(Cfg);
}

bool SQL_LOG::Insert(std::string_view source, std::string_view type, std::string_view message, const LOCAL_TIME& when)
{
	if(Cfg.Type == kSqlNotUsed || !worker_)
		return false;
	return worker_->Push(MakeSqlRow(when, source, type, message));
}

void SQL_LOG::Close(int graceMs)
{
	if(worker_)
		worker_->Stop(graceMs);
}

std::uint64_t SQL_LOG::Dropped() const
{
	return worker_ ? worker_->Dropped() : 0;
}

bool SQL_LOG::Idle() const
{
	return !worker_ || worker_->Idle();
}
