/*
 * Moves the slots of the window layout to and from JSON, one key per slot. A table ties each key
 * to a slot index and to one of two forms: column slots go to the JSON layer as they are, while
 * placement slots become an object holding length-prefixed bytes in hex. Loading and storing walk
 * the same table, so one row covers both directions.
 */
#include "app/core/window_layout.h"

#include "base/hex.h"

namespace {

enum SLOT_KIND { kPlacement, kColumns };

// `slot` indexes WINDOW_LAYOUT, and `kind` decides the stored form; changing the kind of a row
// changes how its key is read from existing files.
struct SLOT_KEY {
	const char* key;
	int slot;
	SLOT_KIND kind;
};

// File order of the keys.
constexpr SLOT_KEY kSlotKeys[] = {
    {"LogColWidths", kLogColWidths, kColumns},
    {"DeviceStatusColWidths", kDeviceStatusColWidths, kColumns},
    {"DeviceListWin", kDeviceListWin, kPlacement},
    {"DeviceListColWidths", kDeviceListColWidths, kColumns},
    {"AddDeviceColWidths", kAddDeviceColWidths, kColumns},
    {"AddDeviceListWin", kAddDeviceListWin, kPlacement},
    {"DeviceInfoWin", kDeviceInfoWin, kPlacement},
    {"ControlDeviceWin", kControlDeviceWin, kPlacement},
    {"ManageDevicesWin", kManageDevicesWin, kPlacement},
    {"ManageDevicesColWidths", kManageDevicesColWidths, kColumns},
    {"ShowQueryDeviceWin", kShowQueryDeviceWin, kPlacement},
    {"QueryDeviceWin", kQueryDeviceWin, kPlacement},
    {"DevChartWin", kDevChartWin, kPlacement},
    {"DevCountWin", kDevCountWin, kPlacement},
    {"DevCountColWidths", kDevCountColWidths, kColumns},
    {"DeviceControlsWin", kDeviceControlsWin, kPlacement},
    {"DeviceControlListColWidths", kDeviceControlListColWidths, kColumns},
    {"DeviceControlListWin", kDeviceControlListWin, kPlacement},
    {"DeviceControlsColWidths", kDeviceControlsColWidths, kColumns},
    {"SetActuatorControlWin", kSetActuatorControlWin, kPlacement},
    {"SetActuatorGroupWin", kSetActuatorGroupWin, kPlacement},
    {"PickDeviceControlWin", kPickDeviceControlWin, kPlacement},
    {"PickDeviceControlColWidths", kPickDeviceControlColWidths, kColumns},
    {"MapWin", kMapWin, kPlacement},
    {"MapLayoutEditor", kMapLayoutEditor, kPlacement},
    {"MapProperties", kMapProperties, kPlacement},
    {"MapEditDevice", kMapEditDevice, kPlacement},
    {"MapDevicesWin", kMapDevicesWin, kPlacement},
    {"MapsColWidths", kMapsColWidths, kColumns},
    {"MapDevicesColWidths", kMapDevicesColWidths, kColumns},
    {"AppSettingsWin", kAppSettingsWin, kPlacement},
    {"DiscoverySettingsWin", kDiscoverySettingsWin, kPlacement},
    {"DiscoveryColWidths", kDiscoveryColWidths, kColumns},
    {"NetworkSettingsWin", kNetworkSettingsWin, kPlacement},
    {"NetworkColWidths", kNetworkColWidths, kColumns},
    {"WizzWin", kWizzWin, kPlacement},
    {"RuleWin", kRuleWin, kPlacement},
    {"RulesWin", kRulesWin, kPlacement},
    {"RulesColWidths", kRulesColWidths, kColumns},
    {"BasicWin", kBasicWin, kPlacement},
    {"NetworkAdaptersWin", kNetworkAdaptersWin, kPlacement},
    {"NetworkAdaptersColWidths", kNetworkAdaptersColWidths, kColumns},
    {"MulticastWin", kMulticastWin, kPlacement},
    {"MulticastColWidth", kMulticastColWidth, kColumns},
    {"LogSettingsWin", kLogSettingsWin, kPlacement},
    {"SqlSettingsWin", kSqlSettingsWin, kPlacement},
    {"SysTraySettingsWin", kSysTraySettingsWin, kPlacement},
    {"DockingWin", kDockingWin, kPlacement},
    {"AppWin", kAppWin, kPlacement},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(std::size(kSlotKeys) == 49);

// {"Placement": hex} of one slot.
struct WIN_PLACEMENT {
	// Refers to the layout's own string, so loading writes directly into the layout and this
	// object must not outlive it.
	std::string& slot;
	void Jsonize(JsonIO& io)
	{
		std::string hex;
		if(io.IsStoring())
			hex = ToHex(EncodePlacement(slot));
		// Earlier keys may already have failed, so only a rise of the count during the next call
		// tells that this value was bad.
		const size_t failed = io.FailCount();
		io("Placement", hex);
		// After a failure the error is already recorded, and the slot keeps its old bytes.
		if(io.IsLoading() && io.FailCount() == failed) {
			std::string bytes;
			if(DecodePlacement(FromHexLenient(hex), bytes))
				slot = std::move(bytes);
			else
				io.Fail("placement data cut short");
		}
	}
};

} // namespace

// Puts the length before the bytes: one byte below 255, else the marker 255 and four bytes, lowest
// first. A length of 3 gives 03, and 300 gives FF 2C 01 00 00. A length of exactly 255 takes the
// long form, since that byte value is the marker. Four bytes hold lengths up to 4294967295.
std::string EncodePlacement(std::string_view bytes)
{
	std::string out;
	size_t n = bytes.size();
	if(n < 255)
		out += static_cast<char>(n);
	else {
		out += static_cast<char>(255);
		for(int i = 0; i < 4; i++)
			out += static_cast<char>((n >> (8 * i)) & 0xFF);
	}
	out.append(bytes);
	return out;
}

// Reads what EncodePlacement writes. Bytes after the announced length are ignored, and on false
// `bytes` is unchanged.
bool DecodePlacement(std::string_view stream, std::string& bytes)
{
	if(stream.empty())
		return false;
	size_t pos = 1;
	// Without the cast a signed char would turn a length such as 200 into a huge size_t.
	size_t n = static_cast<unsigned char>(stream[0]);
	if(n == 255) {
		if(stream.size() < 5)
			return false;
		n = 0;
		for(int i = 0; i < 4; i++)
			n |= static_cast<size_t>(static_cast<unsigned char>(stream[1 + i])) << (8 * i);
		pos = 5;
	}
	// `pos` is at most the stream's size here, so the subtraction cannot wrap. A stream of 03 and
	// two more bytes fails, as 2 is less than 3.
	if(stream.size() - pos < n)
		return false;
	bytes.assign(stream.substr(pos, n));
	return true;
}

void WINDOW_LAYOUT::Jsonize(JsonIO& io)
{
	for(const SLOT_KEY& k : kSlotKeys) {
		std::string& slot = (*this)[k.slot];
		if(k.kind == kColumns)
			io(k.key, slot);
		else {
			WIN_PLACEMENT placement{slot};
			io(k.key, placement);
		}
	}
}
