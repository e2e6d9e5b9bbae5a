#include "tests/support/recording_shell.h"

RECORDING_SHELL::~RECORDING_SHELL()
{
	if(GetShell() == this)
		SetShell(nullptr);
}

void RECORDING_SHELL::Log(const std::string& source, const std::string& type, const std::string& message,
                          std::optional<std::int64_t> unixTime)
{
	LOG_LINE line{source, type, message, unixTime};
	if(Record)
		Lines.push_back(line);
	if(OnLog)
		OnLog(line);
}

void RECORDING_SHELL::DeviceUpdated(DEVICE& device, int index)
{
	if(Record)
		Updates.push_back(index);
	if(OnUpdate)
		OnUpdate(device, index);
}

DEVICE* RECORDING_SHELL::DeviceDiscovered(const std::string& sender, int adapter, const COAP_MSG& msg)
{
	DISCOVERY_ANSWER answer{sender, adapter, msg};
	if(Record)
		Answers.push_back(answer);
	return OnDiscovered ? OnDiscovered(answer) : nullptr;
}

bool RECORDING_SHELL::SaveCfg()
{
	Saves++;
	if(OnSave)
		OnSave();
	return SaveResult;
}

int RECORDING_SHELL::Count(const std::string& message) const
{
	int n = 0;
	for(const LOG_LINE& l : Lines)
		n += l.Message == message;
	return n;
}

bool RECORDING_SHELL::Mentions(const std::string& text) const
{
	for(const LOG_LINE& l : Lines)
		if(l.Source.find(text) != std::string::npos || l.Type.find(text) != std::string::npos ||
		   l.Message.find(text) != std::string::npos)
			return true;
	return false;
}

std::vector<std::string> RECORDING_SHELL::Texts() const
{
	std::vector<std::string> out;
	for(const LOG_LINE& l : Lines)
		out.push_back(l.Source + "|" + l.Type + "|" + l.Message);
	return out;
}
