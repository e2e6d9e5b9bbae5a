#pragma once

// The rules behind the control settings dialog, without Qt: how a class name is shown,
// which of a device's resources the Node list offers, what choosing a node fills in, which
// level fields a type uses, which node is stored on OK, and how the edited record is
// stored over the control's own.

#include <optional>
#include <string>
#include <vector>

#include "devices/device_ctrl.h"

class DEVICE;
struct COAP_RESOURCE;

// CtrlClassDisplayName: the class name of control class `type` with its first letter in
// upper case ("relay" gives "Relay"); empty outside the class table.
std::string CtrlClassDisplayName(int type);

// OfferedResources: the positions of the resources the Node list offers, in order: those
// with a path, and only the observable ones when any resource is observable.
std::vector<int> OfferedResources(const std::vector<COAP_RESOURCE>& resources);

// One resource of the device as the dialog sees it.
struct CTRL_RESOURCE {
	std::string Path;      // the resource's own path
	std::string Shown;     // the path as displayed (IPSO ids named when the device uses them)
	std::string Interface; // its "if" attribute text
	bool Offered = false;  // listed in the Node choice list
};

// What the dialog shows besides the record.
struct CTRL_SETTINGS_CONTEXT {
	std::string Title;                    // the device's Name " [" IpAdr "]"
	std::vector<CTRL_RESOURCE> Resources; // every resource of the device, in order
	std::string NodeShown;                // the stored Node as displayed
};

CTRL_SETTINGS_CONTEXT CtrlSettingsContext(const DEVICE& device, const CTRL_CFG& cfg);

// What choosing a node fills in.
struct NODE_FILL {
	std::string Name;
	std::string Description;
};

// NodeFill: the Name and Description after the Node text became `node`: the description
// becomes the "if" text of the first resource displayed as `node`, and an empty name
// "Resource #n" (n its position from 1). None when no resource is displayed so, or when the
// description is the user's own (not empty and no resource's "if" text).
std::optional<NODE_FILL> NodeFill(const std::vector<CTRL_RESOURCE>& resources, const std::string& node,
                                  const std::string& name, const std::string& description);

// NodeValue: the node stored for the Node text `text`: the stored node while the text is its
// displayed form, else the own path of the last offered resource displayed as the text, else
// the text.
std::string NodeValue(const CTRL_SETTINGS_CONTEXT& context, const std::string& storedNode, const std::string& text);

// ResourceForNode: the position of the last resource whose path is `node`; -1 when none.
int ResourceForNode(const std::vector<COAP_RESOURCE>& resources, const std::string& node);

// Which level fields a control type uses; none for the types that leave them as they are.
struct LEVEL_FIELDS {
	bool Upper;
	bool Lower;
	bool Hysteresis;
	bool operator==(const LEVEL_FIELDS&) const = default;
};
std::optional<LEVEL_FIELDS> LevelFieldsFor(int type);

// What storing an edited record changed.
struct CTRL_CHANGES {
	bool Node = false;
	bool Name = false;
	bool Description = false;
	bool UpdatePeriod = false;
	bool Type = false;
	bool Any = false; // any field, the five above included
};

// ApplyCtrlEdit stores the fields of `edited` that differ into `stored`. `edited.Node` is
// the node value, `edited.Type` -1 when no type is chosen, `edited.Units` the text as
// entered (a whole entry of the units list is stored as its symbol). UpdatePeriod is
// stored only when `periodChosen` (the user chose another entry than the one shown at
// opening). An upper level below the lower one takes the lower one with it.
CTRL_CHANGES ApplyCtrlEdit(CTRL_CFG& stored, const CTRL_CFG& edited, bool periodChosen);
