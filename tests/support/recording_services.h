#pragma once

// RECORDING_SERVICES: the services of a feature controller in its tests, without a main
// window. It records every call, answers prompts from a script (then with `DefaultAnswer`)
// and keeps the window layout in memory. Plain C++.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/services.h"

class RECORDING_SERVICES : public APP_SERVICES {
public:
	struct PROMPT {
		int kind;
		std::string title, text;
	};

	// What it answers.
	std::deque<int> Answers; // the buttons of the next prompts, in order
	int DefaultAnswer = 0;
	bool SaveResult = true;
	WINDOW_LAYOUT layout;

	// What it was told.
	std::vector<PROMPT> Prompts;
	std::vector<std::string> Topics; // manual topics, in order
	std::vector<std::string> Lines;  // log lines as "source|type|message"
	int CfgSaves = 0, LayoutSaves = 0;
	int CfgSoonSaves = 0; // saves asked for with SaveCfgSoon

	int ShowPrompt(int kind, const std::string& title, const std::string& text) override
	{
		Prompts.push_back({kind, title, text});
		if(Answers.empty())
			return DefaultAnswer;
		const int answer = Answers.front();
		Answers.pop_front();
		return answer;
	}
	WINDOW_LAYOUT& Layout() override { return layout; }
	bool SaveLayout() override
	{
		LayoutSaves++;
		return SaveResult;
	}
	bool SaveCfg() override
	{
		CfgSaves++;
		return SaveResult;
	}
	void SaveCfgSoon() override { CfgSoonSaves++; }
	void ShowManual(const std::string& topic) override { Topics.push_back(topic); }
	void Log(const std::string& source, const std::string& type, const std::string& message,
	         std::optional<std::int64_t>) override
	{
		Lines.push_back(source + "|" + type + "|" + message);
	}
};
