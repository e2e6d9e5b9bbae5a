#pragma once

// Commanding controls by hand: the command words the two actuation dialogs offer, the
// command proposed to reverse a control's reported value, the content formats of a raw
// payload, which fields a choice enables, and what a confirmed choice sends and remembers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DEVICE_LIST;

// The command that selects the level field instead of a word.
inline constexpr const char* kLevelCommand = "Level";

// The command words in list order: one control, and a group (sent as they stand).
inline constexpr const char* kActuateCommands[] = {"on",    "off",      "1",      "0",    "open",
                                                   "close", "unlocked", "locked", "Level"};
inline constexpr const char* kGroupCommands[] = {"On", "Off", "1", "0", "Open", "Close", "unlocked", "locked", "Level"};

// A CoAP content format a raw payload may be sent in; key -2 ("Default") means the
// control's own.
struct RAW_FORMAT {
	int Key;
	const char* Label;
};
inline constexpr int kRawFormatDefault = -2;
inline constexpr RAW_FORMAT kRawFormats[] = {
    {kRawFormatDefault, "Default"},
    {0, "Text"},
    {40, "Link-Format"},
    {41, "XML"},
    {42, "Binary"},
    {47, "Exi"},
    {50, "JSon"},
    {60, "CBor"},
    {110, "SenML+JSon"},
};

// RawFormatKey: the entry a remembered format shows as: the format itself when the list
// has it, "Default" for every negative and every unknown format.
int RawFormatKey(int format);

// ProposedCommand: the word that reverses a control's reported value text ("on" -> "off",
// "closed" -> "open" ...), "Level" for any other text that begins with a digit, else "on".
std::string ProposedCommand(const std::string& valueText);

// Which fields of a dialog a choice enables.
struct ACTUATE_FIELDS {
	bool Command = true;
	bool Duration = true;
	bool Level = false;
	bool Raw = false; // the raw payload and its format
};
ACTUATE_FIELDS ActuateFields(const std::string& command, bool useRaw);

// What the single-control dialog starts from and remembers: copies of the control's fields.
struct ACTUATE_SETTINGS {
	std::string ControlName;
	std::string ValueText;
	std::int32_t LastCmdDuration = 0;
	double LastCmdLevel = 0;
	bool LastUseRawCmd = false;
	std::string LastRawCmd;
	std::int32_t LastRawCmdFmtType = -1;
};

// What the user chose in either dialog. `Group` is used by the group dialog only, the raw
// fields by the single-control dialog only.
struct ACTUATE_CHOICE {
	std::string Group;
	std::string Command; // a word of the lists above; empty while none is chosen
	std::optional<double> Level;
	int Duration = 0; // seconds
	bool UseRaw = false;
	std::string RawCmd;
	int RawFormat = kRawFormatDefault;
};

// One command as it goes to the device layer.
struct ACTUATE_COMMAND {
	std::string Value;
	int Source = 0;
	std::uint32_t Duration = 0;
	int Format = -1; // negative: the control's own

	bool operator==(const ACTUATE_COMMAND&) const = default;
};

// CommandOf: what a confirmed choice sends to one control: the raw payload unchanged
// (source raw, no duration, the chosen format), the level as its shortest decimal text
// (manual, no duration), or the word with its duration (manual). None while the choice
// is incomplete: no command, or "Level" without a number.
std::optional<ACTUATE_COMMAND> CommandOf(const ACTUATE_CHOICE& choice);

// GroupCommandOf: the same for a group, which has no raw mode; none also without a group.
std::optional<ACTUATE_COMMAND> GroupCommandOf(const ACTUATE_CHOICE& choice);

// Remember: stores in `settings` what the choice changes of the remembered fields (raw mode
// always; the payload and its format in raw mode, the level with "Level", else the
// duration); true when any of them changed. A format shown as "Default" leaves a negative
// remembered format as it is.
bool Remember(ACTUATE_SETTINGS& settings, const ACTUATE_CHOICE& choice);

// ReadyToSend: whether a dialog's OK button may be pressed for this choice.
bool ReadyToSend(const ACTUATE_CHOICE& choice, bool group);

// GroupNames: the non-empty group names of the controls of `list`, devices and controls in
// list order, each name once (compared exactly), in order of first occurrence.
std::vector<std::string> GroupNames(const DEVICE_LIST& list);
