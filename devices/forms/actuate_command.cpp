/*
 * Turns what is picked in an actuation dialog into the command to send and the settings to keep.
 * CommandOf decides whether a choice is complete; GroupCommandOf reuses it on a copy with raw mode
 * off, and ReadyToSend asks these same two, so the button and the sending cannot disagree.
 * Remember works separately on the control's settings and touches just the fields of the mode in
 * use.
 */
#include "devices/forms/actuate_command.h"

#include <algorithm>
#include <utility>

#include "devices/device.h"
#include "devices/device_list.h"
#include "coap/number_text.h"

int RawFormatKey(int format)
{
	for(const RAW_FORMAT& f : kRawFormats)
		if(f.Key == format)
			return format;
	return kRawFormatDefault;
}

std::string ProposedCommand(const std::string& valueText)
{
	static const std::pair<const char*, const char*> reverses[] = {
	    {"on", "off"},      {"off", "on"},          {"1", "0"},
	    {"0", "1"},         {"open", "close"},      {"close", "open"},
	    {"closed", "open"}, {"unlocked", "locked"}, {"locked", "unlocked"},
	};
	for(const auto& [value, command] : reverses)
		if(valueText == value)
			return command;
	// Only the first character counts, and "0" and "1" were matched above: "10" or "21.5" proposes
	// the level, while "-5" falls through to "on".
	if(!valueText.empty() && valueText[0] >= '0' && valueText[0] <= '9')
		return kLevelCommand;
	return "on";
}

ACTUATE_FIELDS ActuateFields(const std::string& command, bool useRaw)
{
	ACTUATE_FIELDS fields;
	if(useRaw) {
		fields.Command = false;
		fields.Duration = false;
		fields.Level = false;
		fields.Raw = true;
		return fields;
	}
	fields.Level = command == kLevelCommand;
	fields.Duration = !fields.Level;
	return fields;
}

std::optional<ACTUATE_COMMAND> CommandOf(const ACTUATE_CHOICE& choice)
{
	// Raw mode is tested first, so it needs no command word, and an empty payload still makes a
	// command.
	if(choice.UseRaw)
		return ACTUATE_COMMAND{choice.RawCmd, kCmdRaw, 0, choice.RawFormat};
	if(choice.Command.empty())
		return std::nullopt;
	if(choice.Command == kLevelCommand) {
		if(!choice.Level)
			return std::nullopt;
		return ACTUATE_COMMAND{DoubleText(*choice.Level), kCmdManual, 0, -1};
	}
	// Clamped before the cast, since -1 would become 4294967295 seconds.
	return ACTUATE_COMMAND{choice.Command, kCmdManual, static_cast<std::uint32_t>(std::max(choice.Duration, 0)), -1};
}

std::optional<ACTUATE_COMMAND> GroupCommandOf(const ACTUATE_CHOICE& choice)
{
	if(choice.Group.empty())
		return std::nullopt;
	ACTUATE_CHOICE words = choice;
	words.UseRaw = false;
	return CommandOf(words);
}

bool Remember(ACTUATE_SETTINGS& settings, const ACTUATE_CHOICE& choice)
{
	bool changed = false;
	auto store = [&changed](auto& field, const auto& value) {
		if(field != value) {
			field = value;
			changed = true;
		}
	};
	store(settings.LastUseRawCmd, choice.UseRaw);
	if(choice.UseRaw) {
		store(settings.LastRawCmd, choice.RawCmd);
		// Compared as the list shows it: a remembered -1 shows as -2, so leaving "Default"
		// selected neither overwrites it nor reports a change, while picking 50 stores 50.
		if(RawFormatKey(settings.LastRawCmdFmtType) != choice.RawFormat)
			store(settings.LastRawCmdFmtType, choice.RawFormat);
	}
	else if(choice.Command == kLevelCommand) {
		if(choice.Level)
			store(settings.LastCmdLevel, *choice.Level);
	}
	else
		store(settings.LastCmdDuration, choice.Duration);
	return changed;
}

bool ReadyToSend(const ACTUATE_CHOICE& choice, bool group)
{
	return group ? GroupCommandOf(choice).has_value() : CommandOf(choice).has_value();
}

std::vector<std::string> GroupNames(const DEVICE_LIST& list)
{
	std::vector<std::string> names;
	for(int d = 0; d < list.GetCount(); d++) {
		const DEVICE* device = list.Get(d);
		if(!device)
			continue;
		for(const DEVICE_CTRL& ctrl : device->Ctrls) {
			const std::string& group = ctrl.Cfg.Class;
			if(!group.empty() && std::find(names.begin(), names.end(), group) == names.end())
				names.push_back(group);
		}
	}
	return names;
}
