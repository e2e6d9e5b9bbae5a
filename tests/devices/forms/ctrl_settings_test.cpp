// The rules of the control settings dialog: class names as shown, the resources offered as
// nodes, what choosing a node fills in and stores, the level fields of each type, and the
// storing of an edited record.

#include "base/json_tree.h"
#include "devices/forms/ctrl_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "devices/device.h"

namespace {

// Interface and format have defaults so that a test spells out only what its rule depends on.
COAP_RESOURCE Resource(const std::string& path, bool observable, const std::string& interface = {}, int format = 0)
{
	COAP_RESOURCE r;
	r.Path = path;
	r.Observable = observable;
	r.Interface = interface;
	r.ContentFormat = format;
	return r;
}

} // namespace

TEST(CtrlSettings, ClassNamesAsShown)
{
	struct ROW {
		int type;
		const char* shown;
	};
	// Class 0 has a name of its own, "Unknown", while a number outside 0 to kCtrlClassCount - 1
	// must give an empty text. kCtrlClassCount is the first number past the end, and the two INT
	// limits would expose a check that covers only one side.
	const ROW rows[] = {
	    {0, "Unknown"},       {1, "Binary input"}, {4, "Relay"}, {16, "Temperature sensor"},
	    {18, "PIR detector"}, {20, "CO detector"}, {-1, ""},     {kCtrlClassCount, ""},
	    {INT_MAX, ""},        {INT_MIN, ""},
	};
	for(const ROW& row : rows) {
		EXPECT_EQ(CtrlClassDisplayName(row.type), row.shown) << row.type;
	}
}

TEST(CtrlSettings, OfferedResources)
{
	struct ROW {
		const char* what;
		std::vector<COAP_RESOURCE> resources;
		// Positions in `resources`, in their original order, not copies of the entries.
		std::vector<int> offered;
	};
	// Two rules meet here: one observable entry limits the list to observable ones, and entries
	// without a path are dropped. In the fourth row the pathless entry is observable, so it shuts
	// out "/b" and is then dropped itself, which leaves nothing.
	const ROW rows[] = {
	    {"only the observable one", {Resource("/a", true), Resource("/b", false)}, {0}},
	    {"none observable: all", {Resource("/a", false), Resource("/b", false)}, {0, 1}},
	    {"empty paths never", {Resource("", false), Resource("/b", false), Resource("", false)}, {1}},
	    {"an observable entry without a path still limits the list", {Resource("", true), Resource("/b", false)}, {}},
	    {"observable ones in order", {Resource("/a", true), Resource("/b", false), Resource("/c", true)}, {0, 2}},
	    {"no resources", {}, {}},
	};
	for(const ROW& row : rows) {
		EXPECT_EQ(OfferedResources(row.resources), row.offered) << row.what;
	}
}

TEST(CtrlSettings, ContextShowsPathsAndNodeInTheDevicesNaming)
{
	DEVICE device;
	device.Cfg.Name = "Porch";
	device.Cfg.IpAdr = "10.0.0.5";
	// The first and third are observable and the second is not, so "/lamp" must stay in the
	// context but be marked as not offered.
	device.Resources = {Resource("/3303/0/5700", true, "sensor"), Resource("/lamp", false, "actuator"),
	                    Resource("/3303/1/5700", true)};
	CTRL_CFG cfg;
	cfg.Node = "/3303/0/5700";
	// The same device is used for both namings, so the context has to follow the setting as it is
	// at the time of the call.
	for(bool ipso : {true, false}) {
		SCOPED_TRACE(ipso);
		device.Cfg.UseIpso = ipso;
		const CTRL_SETTINGS_CONTEXT context = CtrlSettingsContext(device, cfg);
		EXPECT_EQ(context.Title, "Porch [10.0.0.5]");
		// Only the displayed text depends on the naming. Path stays the device's own in both
		// passes, since that is the form a node is stored in.
		const std::string shown = ipso ? "/temperature sensor/0/sensor value" : "/3303/0/5700";
		EXPECT_EQ(context.NodeShown, shown);
		// The checks below index up to 2, so a shorter list must end the test here.
		ASSERT_EQ(context.Resources.size(), 3u);
		EXPECT_EQ(context.Resources[0].Path, "/3303/0/5700");
		EXPECT_EQ(context.Resources[0].Shown, shown);
		EXPECT_EQ(context.Resources[0].Interface, "sensor");
		EXPECT_EQ(context.Resources[1].Interface, "actuator");
		EXPECT_TRUE(context.Resources[0].Offered);
		EXPECT_FALSE(context.Resources[1].Offered);
		EXPECT_TRUE(context.Resources[2].Offered);
	}
}

TEST(CtrlSettings, ChoosingANodeFillsDescriptionAndAnEmptyName)
{
	// The third text of each entry is the one that becomes the description. "/b" is shown twice to
	// make the lookup ambiguous.
	const std::vector<CTRL_RESOURCE> resources = {
	    {"/a", "/a", "first", true},
	    {"/b", "/b", "second", true},
	    {"/c", "/b", "shadow", true}, // shown like the one before it
	};
	struct ROW {
		const char* what;
		const char* node;
		const char* name;
		const char* description;
		std::optional<NODE_FILL> fill;
	};
	// The number in a made-up name is the position counted from 1, so "/b" at index 1 gives
	// "Resource #2". A description may be replaced only if it is empty or is the text of some
	// resource; "shadow" qualifies although its entry never wins the lookup. When the description
	// is the user's own, the whole fill is withheld, and even an empty name stays empty.
	const ROW rows[] = {
	    {"empty name and description", "/b", "", "", NODE_FILL{"Resource #2", "second"}},
	    {"a name of the user's stays", "/b", "Lamp", "", NODE_FILL{"Lamp", "second"}},
	    {"another resource's text is replaced", "/a", "", "second", NODE_FILL{"Resource #1", "first"}},
	    {"the first resource shown so wins", "/b", "x", "shadow", NODE_FILL{"x", "second"}},
	    {"the user's own description is left alone", "/b", "", "my lamp", std::nullopt},
	    {"a node no resource is shown as", "/d", "", "", std::nullopt},
	    {"a resource's own path is not its displayed one", "/c", "", "", std::nullopt},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		const std::optional<NODE_FILL> fill = NodeFill(resources, row.node, row.name, row.description);
		// Guards the reads of row.fill below, which would be invalid on an empty optional.
		ASSERT_EQ(fill.has_value(), row.fill.has_value());
		if(fill) {
			EXPECT_EQ(fill->Name, row.fill->Name);
			EXPECT_EQ(fill->Description, row.fill->Description);
		}
	}
	EXPECT_FALSE(NodeFill({}, "/a", "", "")) << "a device without resources";
}

TEST(CtrlSettings, NodeValueStored)
{
	CTRL_SETTINGS_CONTEXT context;
	context.NodeShown = "/temperature sensor/0/sensor value";
	// Duplicate displayed texts resolve the other way round than in NodeFill: here the last entry
	// wins, there the first.
	context.Resources = {
	    {"/3303/0/5700", "/temperature sensor/0/sensor value", "", true},
	    {"/3311/0/5850", "/light control/0/on/off", "", true},
	    {"/3311/00/5850", "/light control/0/on/off", "", true}, // shown the same: the last wins
	    {"/hidden", "/hidden", "", false},                      // not offered
	};
	const std::string stored = "/3303/0/5700";
	struct ROW {
		const char* text;
		const char* value;
	};
	// A text that matches no offered resource is stored as typed, which is how "/hidden" and a
	// path entered by hand come through. The first row cannot tell the stored node from the
	// resource's path, as both are "/3303/0/5700"; the check after the loop uses a stored node
	// with "?x" to separate them.
	const ROW rows[] = {
	    {"/temperature sensor/0/sensor value", "/3303/0/5700"},
	    {"/light control/0/on/off", "/3311/00/5850"},
	    {"/hidden", "/hidden"},
	    {"/typed/by/hand", "/typed/by/hand"},
	    {"/3303/0/5700", "/3303/0/5700"},
	};
	for(const ROW& row : rows) {
		EXPECT_EQ(NodeValue(context, stored, row.text), row.value) << row.text;
	}
	// The displayed form stands for the stored node, whatever it holds.
	EXPECT_EQ(NodeValue(context, "/3303/0/5700?x", "/temperature sensor/0/sensor value"), "/3303/0/5700?x");
}

TEST(CtrlSettings, ResourceForNodeTakesTheLastWithThatPath)
{
	// "/a" stands at 0 and 2, and the later one is expected. The result is an index, with -1 for
	// no match, so a caller has to test it before using it on the list.
	const std::vector<COAP_RESOURCE> resources = {Resource("/a", false, "", 40), Resource("/b", true, "", 50),
	                                              Resource("/a", true, "", 60)};
	EXPECT_EQ(ResourceForNode(resources, "/a"), 2);
	EXPECT_EQ(ResourceForNode(resources, "/b"), 1);
	EXPECT_EQ(ResourceForNode(resources, "/c"), -1);
	EXPECT_EQ(ResourceForNode({}, "/a"), -1);
}

TEST(CtrlSettings, LevelFieldsOfEachType)
{
	// `none` and an empty optional are different answers: the first is a set of fields that are
	// all off, the second is no set at all. Comparing optionals keeps them apart.
	const LEVEL_FIELDS none{false, false, false}, upper{true, false, true}, all{true, true, true};
	// Indexed by class number, so the order of the entries matters. If kCtrlClassCount grows, the
	// entries not written out become std::nullopt, and a new class with level fields needs its own
	// line here.
	const std::optional<LEVEL_FIELDS> expected[kCtrlClassCount] = {
	    std::nullopt, // unknown
	    none,         // binary input
	    upper,        // analog input
	    none,         // output
	    none,         // relay
	    upper,        // level output
	    all,          // range input
	    all,          // range output
	    std::nullopt, // counter
	    none,         // light
	    std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
	    std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, // dimmer to CO detector
	};
	for(int type = 0; type < kCtrlClassCount; type++) {
		EXPECT_EQ(LevelFieldsFor(type), expected[type]) << CtrlClassDisplayName(type);
	}
	// Numbers outside the table must give no fields instead of reading past its ends.
	for(int type : {-1, kCtrlClassCount, INT_MIN, INT_MAX}) {
		EXPECT_EQ(LevelFieldsFor(type), std::nullopt) << type;
	}
}

TEST(CtrlSettings, EachEditedFieldIsStoredAndCounted)
{
	// The base record each row edits in one field. Its lower level lies well under the upper one,
	// so the rows that set 31 and 11 keep them in order and do not set off the repair of crossed
	// levels.
	CTRL_CFG stored;
	stored.Name = "Lamp";
	stored.Node = "/lamp";
	stored.Discription = "porch";
	stored.Type = 4;
	stored.Units = "W";
	stored.UpdatePeriod = 60;
	stored.UpperLevel = 30;
	stored.LowerLevel = 10;
	stored.Hysteresis = 1;
	struct ROW {
		const char* what;
		std::function<void(CTRL_CFG&)> edit;
		// The changes that are reported separately. A row with all four false must still set Any,
		// or the edit would count as nothing to save.
		bool node, name, description, type;
	};
	// The ReportAlarm and StoreData rows flip fields that `stored` leaves at their defaults, so
	// they rest on those defaults being true and false; with another default the row would edit
	// nothing and Any would fail.
	const ROW rows[] = {
	    {"Node", [](CTRL_CFG& c) { c.Node = "/lamp2"; }, true, false, false, false},
	    {"Name", [](CTRL_CFG& c) { c.Name = "Light"; }, false, true, false, false},
	    {"Description", [](CTRL_CFG& c) { c.Discription = ""; }, false, false, true, false},
	    {"Type", [](CTRL_CFG& c) { c.Type = 9; }, false, false, false, true},
	    {"no type chosen", [](CTRL_CFG& c) { c.Type = -1; }, false, false, false, true},
	    {"Units", [](CTRL_CFG& c) { c.Units = "kW"; }, false, false, false, false},
	    {"ReportAlarm", [](CTRL_CFG& c) { c.ReportAlarm = false; }, false, false, false, false},
	    {"StoreData", [](CTRL_CFG& c) { c.StoreData = true; }, false, false, false, false},
	    {"UpperLevel", [](CTRL_CFG& c) { c.UpperLevel = 31; }, false, false, false, false},
	    {"LowerLevel", [](CTRL_CFG& c) { c.LowerLevel = 11; }, false, false, false, false},
	    {"Hysteresis", [](CTRL_CFG& c) { c.Hysteresis = 0.5; }, false, false, false, false},
	    {"Inverse", [](CTRL_CFG& c) { c.Inverse = true; }, false, false, false, false},
	    {"Class", [](CTRL_CFG& c) { c.Class = "porch"; }, false, false, false, false},
	    {"ObjId", [](CTRL_CFG& c) { c.ObjId = "1"; }, false, false, false, false},
	    {"ObjTypeId", [](CTRL_CFG& c) { c.ObjTypeId = 3311; }, false, false, false, false},
	    {"ResTypeId", [](CTRL_CFG& c) { c.ResTypeId = 5850; }, false, false, false, false},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		CTRL_CFG edited = stored;
		row.edit(edited);
		// The edit goes into a copy, so each row starts from the same record and `stored` can
		// serve again after the loop.
		CTRL_CFG target = stored;
		const CTRL_CHANGES c = ApplyCtrlEdit(target, edited, false);
		EXPECT_TRUE(c.Any);
		EXPECT_EQ(c.Node, row.node);
		EXPECT_EQ(c.Name, row.name);
		EXPECT_EQ(c.Description, row.description);
		EXPECT_EQ(c.Type, row.type);
		EXPECT_FALSE(c.UpdatePeriod);
		// Comparing the whole records as JSON also catches a second field that was changed along
		// with the edited one.
		EXPECT_EQ(StoreAsJson(target), StoreAsJson(edited)) << "the record as edited is stored";
	}
	CTRL_CFG same = stored;
	EXPECT_FALSE(ApplyCtrlEdit(same, stored, false).Any) << "nothing edited, nothing changed";
}

TEST(CtrlSettings, PeriodUnitsAndLevelsAsStored)
{
	struct ROW {
		const char* what;
		// Prepares both records, because some rows need the stored one to differ from the
		// defaults.
		std::function<void(CTRL_CFG& stored, CTRL_CFG& edited)> set;
		bool periodChosen;
		std::function<void(const CTRL_CFG&)> check;
		bool any;
	};
	const ROW rows[] = {
	    {"upper below lower takes the lower with it",
	     [](CTRL_CFG&, CTRL_CFG& e) {
		     // The upper level wins: with 10 above and 20 below, the lower is pulled down to 10
		     // and not the upper raised to 20.
		     e.UpperLevel = 10;
		     e.LowerLevel = 20;
	     },
	     false,
	     [](const CTRL_CFG& s) {
		     EXPECT_EQ(s.UpperLevel, 10);
		     EXPECT_EQ(s.LowerLevel, 10);
	     },
	     true},
	    {"the repair alone changes nothing worth saving",
	     [](CTRL_CFG& s, CTRL_CFG& e) {
		     // Both records hold the same crossed levels, 5 and 8. The stored lower level is still
		     // set to 5, but as the user edited nothing, Any stays false.
		     s.UpperLevel = e.UpperLevel = 5;
		     s.LowerLevel = e.LowerLevel = 8;
	     },
	     false, [](const CTRL_CFG& s) { EXPECT_EQ(s.LowerLevel, 5); }, false},
	    {"a chosen entry of the units list stores its symbol",
	     [](CTRL_CFG&, CTRL_CFG& e) { e.Units = "Cel (degrees Celsius)"; }, false,
	     [](const CTRL_CFG& s) { EXPECT_EQ(s.Units, "Cel"); }, true},
	    {"a typed text that ends with ) is stored as entered",
	     [](CTRL_CFG&, CTRL_CFG& e) { e.Units = "degrees (custom)"; }, false,
	     [](const CTRL_CFG& s) { EXPECT_EQ(s.Units, "degrees (custom)"); }, true},
	    {"the period only when another entry was chosen", [](CTRL_CFG&, CTRL_CFG& e) { e.UpdatePeriod = 14400; }, false,
	     [](const CTRL_CFG& s) { EXPECT_EQ(s.UpdatePeriod, -1); }, false},
	    {"a chosen period is stored", [](CTRL_CFG&, CTRL_CFG& e) { e.UpdatePeriod = 14400; }, true,
	     [](const CTRL_CFG& s) { EXPECT_EQ(s.UpdatePeriod, 14400); }, true},
	    {"a chosen entry counts even when it gives the stored seconds",
	     [](CTRL_CFG& s, CTRL_CFG& e) {
		     // Equal seconds on both sides show that the choice itself is what counts, not a
		     // comparison of the values.
		     s.UpdatePeriod = 100;
		     e.UpdatePeriod = 100;
	     },
	     true, [](const CTRL_CFG& s) { EXPECT_EQ(s.UpdatePeriod, 100); }, true},
	};
	for(const ROW& row : rows) {
		SCOPED_TRACE(row.what);
		// Fresh records each time, so the fields a row does not set hold the defaults. The row
		// with an unchosen period relies on this: it enters 14400 and expects the default of -1 to
		// remain.
		CTRL_CFG stored, edited;
		row.set(stored, edited);
		// Takes the place of the dialog's report on whether a period entry was chosen; without it
		// the edited UpdatePeriod is ignored. The edited units are resolved here too: "Cel
		// (degrees Celsius)" becomes "Cel", but "degrees (custom)" has the same shape and must
		// stay whole, so cutting at the bracket would not do.
		const CTRL_CHANGES c = ApplyCtrlEdit(stored, edited, row.periodChosen);
		row.check(stored);
		EXPECT_EQ(c.Any, row.any);
		EXPECT_EQ(c.UpdatePeriod, row.periodChosen);
	}
}
