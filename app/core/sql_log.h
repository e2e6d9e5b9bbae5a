#pragma once

// The SQL event log's stored settings ("Sql" of the configuration file).

#include "base/json_io.h"

class SQL_LOG {
public:
	void Jsonize(JsonIO& io)
	{
		if(io.IsStoring())
			io.Out() = stored_;
		else
			stored_ = io.Value();
	}

private:
	Json stored_ = Json::object();
};
