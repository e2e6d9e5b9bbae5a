/*
 * Prepares a control's settings for editing and writes the edited copy back. CtrlSettingsContext
 * pairs each resource's real path with its shown text; NodeFill and NodeValue match on that shown
 * text, the first to suggest a name and description, the second to get back to a path that can be
 * stored. ApplyCtrlEdit then copies the fields that differ and reports which changed.
 */
#include "devices/forms/ctrl_settings.h"

#include "devices/forms/senml_units.h"
#include "devices/device.h"
#include "coap/ipso_name.h"

std::string CtrlClassDisplayName(int type)
{
	DEVICE_CTRL ctrl;
	ctrl.Cfg.Type = type;
	std::string name = ctrl.GetClassName();
	if(!name.empty() && name[0] >= 'a' && name[0] <= 'z')
		name[0] = static_cast<char>(name[0] - 'a' + 'A');
	return name;
}

std::vector<int> OfferedResources(const std::vector<COAP_RESOURCE>& resources)
{
	bool anyObservable = false;
	for(const COAP_RESOURCE& r : resources)
		anyObservable = anyObservable || r.Observable;
	std::vector<int> offered;
	// One observable resource is enough to hide those that are not; with none, every resource that
	// has a path is offered.
	for(size_t i = 0; i < resources.size(); i++)
		if(!resources[i].Path.empty() && (resources[i].Observable || !anyObservable))
			offered.push_back(static_cast<int>(i));
	return offered;
}

CTRL_SETTINGS_CONTEXT CtrlSettingsContext(const DEVICE& device, const CTRL_CFG& cfg)
{
	CTRL_SETTINGS_CONTEXT context;
	context.Title = device.Cfg.Name + " [" + device.Cfg.IpAdr + "]";
	for(size_t i = 0; i < device.Resources.size(); i++) {
		const COAP_RESOURCE& r = device.Resources[i];
		context.Resources.push_back({r.Path, device.GetResourcePath(static_cast<int>(i)), r.Interface, false});
	}
	// The context list was filled one for one from the device's resources, so these indexes fit
	// both; leaving a resource out above would mark the wrong rows.
	for(int i : OfferedResources(device.Resources))
		context.Resources[static_cast<size_t>(i)].Offered = true;
	context.NodeShown = device.Cfg.UseIpso ? ReplaceIpsoIds(cfg.Node) : cfg.Node;
	return context;
}

std::optional<NODE_FILL> NodeFill(const std::vector<CTRL_RESOURCE>& resources, const std::string& node,
                                  const std::string& name, const std::string& description)
{
	// A description that matches no resource's interface is taken as the user's own text and stops
	// the fill; an empty one, or one left by an earlier fill, may be replaced.
	if(!description.empty()) {
		bool fromResource = false;
		for(const CTRL_RESOURCE& r : resources)
			fromResource = fromResource || r.Interface == description;
		if(!fromResource)
			return std::nullopt;
	}
	for(size_t i = 0; i < resources.size(); i++) {
		if(resources[i].Shown != node)
			continue;
		NODE_FILL fill{name, resources[i].Interface};
		if(fill.Name.empty())
			fill.Name = "Resource #" + std::to_string(i + 1);
		return fill;
	}
	return std::nullopt;
}

std::string NodeValue(const CTRL_SETTINGS_CONTEXT& context, const std::string& storedNode, const std::string& text)
{
	// Untouched text must give back the stored node: the shown form may have IPSO ids replaced,
	// and storing it would lose the real path.
	if(text == context.NodeShown)
		return storedNode;
	for(auto r = context.Resources.rbegin(); r != context.Resources.rend(); ++r)
		if(r->Offered && r->Shown == text)
			return r->Path;
	return text;
}

int ResourceForNode(const std::vector<COAP_RESOURCE>& resources, const std::string& node)
{
	for(int i = static_cast<int>(resources.size()) - 1; i >= 0; i--)
		if(resources[static_cast<size_t>(i)].Path == node)
			return i;
	return -1;
}

std::optional<LEVEL_FIELDS> LevelFieldsFor(int type)
{
	// Bit t, t being the type less one, for the types from "binary input" to "range
	// output" and "light": which of them have an upper level and a hysteresis, and which
	// a lower level as well.
	constexpr unsigned kUpper = 114, kLower = 96;
	// Also keeps the shift count within 0 to 8. Type 9 passes but lies beyond both masks, so it
	// gets a result with every field off, unlike type 8, which gets none.
	if(type < 1 || type > 9 || type == 8)
		return std::nullopt;
	// Type 2 gives t = 1, set in 114 but not in 96: upper level and hysteresis, no lower level.
	// Type 6 gives t = 5, set in both: all three.
	const int t = type - 1;
	const bool upper = (kUpper >> t & 1) != 0;
	return LEVEL_FIELDS{upper, (kLower >> t & 1) != 0, upper};
}

namespace {

template <class T>
bool Store(T& stored, const T& edited)
{
	if(stored == edited)
		return false;
	stored = edited;
	return true;
}

} // namespace

CTRL_CHANGES ApplyCtrlEdit(CTRL_CFG& stored, const CTRL_CFG& edited, bool periodChosen)
{
	CTRL_CHANGES c;
	c.Node = Store(stored.Node, edited.Node);
	c.Name = Store(stored.Name, edited.Name);
	c.Description = Store(stored.Discription, edited.Discription);
	// A chosen period counts as a change even when it equals the stored one.
	if(periodChosen) {
		stored.UpdatePeriod = edited.UpdatePeriod;
		c.UpdatePeriod = true;
	}
	c.Type = Store(stored.Type, edited.Type);
	bool any = c.Node || c.Name || c.Description || c.UpdatePeriod || c.Type;
	if(Store(stored.Units, edited.Units)) {
		stored.Units = UnitsFromEntry(stored.Units);
		any = true;
	}
	// Store stands left of the || on purpose: the other way round, short-circuiting would skip the
	// copy once an earlier field had changed.
	any = Store(stored.ReportAlarm, edited.ReportAlarm) || any;
	any = Store(stored.StoreData, edited.StoreData) || any;
	any = Store(stored.UpperLevel, edited.UpperLevel) || any;
	any = Store(stored.LowerLevel, edited.LowerLevel) || any;
	any = Store(stored.Hysteresis, edited.Hysteresis) || any;
	// Must follow both level copies. An upper level of 10 with a lower level of 15 ends as 10 and
	// 10.
	if(stored.UpperLevel < stored.LowerLevel)
		stored.LowerLevel = stored.UpperLevel;
	any = Store(stored.Inverse, edited.Inverse) || any;
	any = Store(stored.Class, edited.Class) || any;
	any = Store(stored.ObjId, edited.ObjId) || any;
	any = Store(stored.ObjTypeId, edited.ObjTypeId) || any;
	any = Store(stored.ResTypeId, edited.ResTypeId) || any;
	c.Any = any;
	return c;
}
