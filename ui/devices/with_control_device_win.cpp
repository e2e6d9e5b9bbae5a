/*
 * Edits the settings of one control on a copy of its record and hands the outcome back as a new
 * record. The constructor builds the field groups from cfg_ and context_, and connects the change
 * signals only when the fields are filled. From then on a node text may fill in name and
 * description, a type sets which level fields are enabled, and the levels decide whether the Enter
 * button is enabled. Nothing is stored here: after an accepted dialog the caller takes Result(),
 * which lays the fields over the stored record.
 */
#include "ui/devices/with_control_device_win.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "devices/forms/senml_units.h"
#include "ui/common/duration_list.h"
#include "ui/common/number_field.h"
#include "ui/common/prompt.h"
#include "ui/common/qt_text.h"

namespace {

// A form row: the label (named `labelName`) and its field.
void AddRow(QFormLayout* form, const char* labelName, const QString& text, QWidget* field)
{
	// The label and field need no parent here: the widget that owns the form adopts them, at once
	// or when the form joins the dialog's layout.
	QLabel* label = new QLabel(text);
	label->setObjectName(labelName);
	label->setBuddy(field);
	form->addRow(label, field);
}

// Returns the field it was given with its own type, so a widget can be created, named and assigned
// in one expression. An empty tip leaves the tooltip unset.
template <class FIELD>
FIELD* Named(FIELD* field, const char* name, const QString& tip = {})
{
	field->setObjectName(name);
	if(!tip.isEmpty())
		field->setToolTip(tip);
	return field;
}

QSpinBox* IntegerField(const char* name, const QString& tip, int value)
{
	QSpinBox* field = Named(new QSpinBox, name, tip);
	// The range must be widened before the value is set: a spin box starts with 0 to 99 and would
	// turn a stored 500 into 99.
	field->setRange(INT_MIN, INT_MAX);
	field->setButtonSymbols(QAbstractSpinBox::NoButtons);
	field->setValue(value);
	return field;
}

// The field can be without a valid number, in which case its Value() is empty; UpdateOk and Result
// both allow for that.
NUMBER_FIELD* LevelField(const char* name, const QString& tip, double value)
{
	NUMBER_FIELD* field = Named(new NUMBER_FIELD, name, tip);
	field->SetStep(1.0);
	field->SetValue(value);
	return field;
}

} // namespace

// The record and the context are copied, so the dialog does not depend on the caller's objects
// while it is open. The Build methods read these copies and set the field pointers, which have no
// value before; the connections must therefore come after them.
WithControlDeviceWin::WithControlDeviceWin(const CTRL_CFG& cfg, const CTRL_SETTINGS_CONTEXT& context, QWidget* parent)
    : QDialog(parent), cfg_(cfg), context_(context)
{
	setObjectName("ControlDeviceWin");
	// The device's name came from a user: a window title is plain text.
	setWindowTitle(Q(context_.Title));
	setSizeGripEnabled(true);

	QFormLayout* top = BuildTopRows();
	QGroupBox* active = BuildActiveGroup();
	class_ = Named(new QLineEdit(Q(cfg_.Class)), "Class",
	               tr("This can be used to group different controls into classes that can then be acted upon as a "
	                  "group."));
	QFormLayout* group = new QFormLayout;
	AddRow(group, "ClassLabel", tr("Classification group:"), class_);

	QGroupBox* overrides = BuildOverrideGroup();
	storeData_ = Named(new QCheckBox(tr("Store Data")), "StoreData",
	                   tr("Stores the control's data into a file for use with charting"));
	storeData_->setChecked(cfg_.StoreData);

	QDialogButtonBox* buttons = BuildButtons();

	QVBoxLayout* box = new QVBoxLayout(this);
	box->addLayout(top);
	box->addWidget(active);
	box->addLayout(group);
	box->addWidget(overrides);
	box->addWidget(storeData_);
	box->addStretch(1);
	box->addWidget(buttons);

	// Bound once the fields show the record, so that opening runs neither.
	connect(node_, &QComboBox::editTextChanged, this, &WithControlDeviceWin::NodeChanged);
	connect(type_, &QComboBox::currentIndexChanged, this, &WithControlDeviceWin::TypeChanged);
	// Only the three levels can hold an entry that is no number, so only they affect the Enter
	// button.
	for(NUMBER_FIELD* field : {upper_, lower_, hysteresis_})
		connect(field, &NUMBER_FIELD::ValueChanged, this, &WithControlDeviceWin::UpdateOk);
	// At least 320 pixels wide, and as high as the layout asks.
	resize(sizeHint().expandedTo(QSize(320, 0)));
}

// Creates and fills the six identifying fields first and puts them into the form afterwards, in
// the order they are shown.
QFormLayout* WithControlDeviceWin::BuildTopRows()
{
	name_ =
	    Named(new QLineEdit(Q(cfg_.Name)), "Name", tr("Enter a meaning ful name to identify this particular device"));
	node_ = Named(new QComboBox, "Node", tr("This is the IoT device resource for this control. "));
	node_->setEditable(true);
	node_->setInsertPolicy(QComboBox::NoInsert);
	// What is typed stays as typed: no entry is completed into it.
	node_->setCompleter(nullptr);
	// Resources that are not offered are left out of the list only; NodeChanged still passes the
	// whole set to NodeFill.
	for(const CTRL_RESOURCE& r : context_.Resources)
		if(r.Offered)
			node_->addItem(Q(r.Shown));
	// Adding entries to an empty box selects the first. Clearing that selection also empties the
	// text, so it must come before the node's own text is set.
	node_->setCurrentIndex(-1);
	node_->setEditText(Q(context_.NodeShown));
	description_ = Named(new QLineEdit(Q(cfg_.Discription)), "Description",
	                     tr("This is some meaning full description to help remember what this control does"));
	period_ = Named(new QComboBox, "UpdatePeriod",
	                tr("Frequency a request is sent to the device in order to determine its current state."));
	// Fills the list and keeps the entry it opens with; Result compares against it to tell whether
	// another period was chosen.
	openingPeriod_ = DurationList(period_, cfg_.UpdatePeriod, false, true);
	type_ = Named(new QComboBox, "Type",
	              tr("This declares the control's function type. Sensors like power meters produce values that are "
	                 "analogue. Thermostat controls are level outputs. This field is required for running Action "
	                 "Rules."));
	// One entry per class in number order from 0, so the entry's index is the type itself. Type()
	// and SetType() rely on this.
	for(int t = 0; t < kCtrlClassCount; t++)
		type_->addItem(Q(CtrlClassDisplayName(t)));
	SetType(cfg_.Type);
	units_ = Named(new QComboBox, "Units",
	               tr("Where applicable this field contains sensors units like \"Celsius\", \"Amps\" or \"Watts\". It "
	                  "is used for reporting. This field can be left blank."));
	units_->setEditable(true);
	units_->setInsertPolicy(QComboBox::NoInsert);
	units_->setCompleter(nullptr);
	// The entries are suggestions only: the box is editable, and the stored units are shown even
	// when the list does not have them.
	for(int i = 0; i < kSenmlUnitCount; i++)
		units_->addItem(Q(SenmlUnitEntry(i)));
	SetUnitsText(Q(cfg_.Units));

	QFormLayout* top = new QFormLayout;
	AddRow(top, "NameLabel", tr("Name:"), name_);
	AddRow(top, "NodeLabel", tr("Node:"), node_);
	AddRow(top, "DescriptionLabel", tr("Description:"), description_);
	AddRow(top, "UpdatePeriodLabel", tr("Update period:"), period_);
	AddRow(top, "TypeLabel", tr("Type:"), type_);
	AddRow(top, "UnitsLabel", tr("Units:"), units_);
	return top;
}

// Creates the level fields with the stored values, all of them before the form that adopts them.
// Which of them are enabled is left to TypeChanged.
QGroupBox* WithControlDeviceWin::BuildActiveGroup()
{
	const QString levelTip = tr("If the devices control value is at or above the upper level or at or below the "
	                            "lower level then it is concidered to be active (unless inverse is ticked)");
	upper_ = LevelField("UpperLevel", levelTip, cfg_.UpperLevel);
	lower_ = LevelField("LowerLevel", levelTip, cfg_.LowerLevel);
	hysteresis_ = LevelField("Hysteresis", {}, cfg_.Hysteresis);
	inverse_ = Named(new QCheckBox(tr("Inverse for active")), "Inverse",
	                 tr("The controll is considered active when it is on but with this option it would be active "
	                    "when off."));
	inverse_->setChecked(cfg_.Inverse);
	reportAlarm_ = Named(new QCheckBox(tr("Report alarm")), "ReportAlarm");
	reportAlarm_->setChecked(cfg_.ReportAlarm);
	QGroupBox* active = Named(new QGroupBox(tr("Active")), "ActiveGroupLabel");
	QFormLayout* levels = new QFormLayout(active);
	AddRow(levels, "UpperLevelLabel", tr("Upper level:"), upper_);
	AddRow(levels, "LowerLevelLabel", tr("Lower level:"), lower_);
	AddRow(levels, "HysteresisLabel", tr("Hysteresis:"), hysteresis_);
	levels->addRow(inverse_);
	levels->addRow(reportAlarm_);
	return active;
}

// The object ID is free text and may be empty, while the two type numbers always hold an integer,
// so Result takes these without a fallback.
QGroupBox* WithControlDeviceWin::BuildOverrideGroup()
{
	objectId_ = Named(new QLineEdit(Q(cfg_.ObjId)), "ObjectId",
	                  tr("If specified it will use this ID to select the object. This is need when the node has "
	                     "multiple objects."));
	objTypeId_ = IntegerField("ObjTypeId",
	                          tr("If specified it will override the default IPSO type as determined by the object "
	                             "type setting."),
	                          cfg_.ObjTypeId);
	resTypeId_ = IntegerField("ResTypeId",
	                          tr("If specified it will override the default IPSO type as determined by the resourse "
	                             "type setting."),
	                          cfg_.ResTypeId);
	QGroupBox* overrides = Named(new QGroupBox(tr("Override settings")), "OverrideGrp");
	QFormLayout* ids = new QFormLayout(overrides);
	AddRow(ids, "ObjIdLabel", tr("Object ID:"), objectId_);
	AddRow(ids, "AltObjIdLabel", tr("Object Type:"), objTypeId_);
	AddRow(ids, "ResIdLabel", tr("Resourse Type:"), resTypeId_);
	return overrides;
}

QDialogButtonBox* WithControlDeviceWin::BuildButtons()
{
	QDialogButtonBox* buttons = new QDialogButtonBox(this);
	ok_ = buttons->addButton(tr("Enter"), QDialogButtonBox::AcceptRole);
	ok_->setObjectName("ok");
	// Return in a field presses this button; while UpdateOk has it disabled, Return does nothing.
	ok_->setDefault(true);
	buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	// Help stays without an action here.
	buttons->addButton(tr("Help.."), QDialogButtonBox::HelpRole)->setObjectName("Help");
	// The click goes to Enter() and the box's accepted signal stays unconnected, so the dialog
	// cannot be accepted past the check for an empty node.
	connect(ok_, &QPushButton::clicked, this, &WithControlDeviceWin::Enter);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	return buttons;
}

// Can be called at any time and changes nothing in the dialog; each call builds a new record from
// what the fields show.
CTRL_SETTINGS_RESULT WithControlDeviceWin::Result() const
{
	CTRL_SETTINGS_RESULT result;
	CTRL_CFG& c = result.Cfg;
	// Starting from the stored record keeps whatever it holds that has no field here.
	c = cfg_;
	c.Name = name_->text().toStdString();
	// The box shows a node's display text, which need not be the node to store. NodeValue gets the
	// stored node as well as the text to settle that.
	c.Node = NodeValue(context_, cfg_.Node, NodeText().toStdString());
	c.Discription = description_->text().toStdString();
	c.Type = Type();
	c.Units = UnitsText().toStdString();
	// A level without a valid number falls back to the stored one. Enter is disabled in that
	// state, so this matters to a caller that asks before the dialog is accepted.
	c.UpperLevel = upper_->Value().value_or(cfg_.UpperLevel);
	c.LowerLevel = lower_->Value().value_or(cfg_.LowerLevel);
	c.Hysteresis = hysteresis_->Value().value_or(cfg_.Hysteresis);
	c.Inverse = inverse_->isChecked();
	c.ReportAlarm = reportAlarm_->isChecked();
	c.StoreData = storeData_->isChecked();
	c.Class = class_->text().toStdString();
	c.ObjId = objectId_->text().toStdString();
	c.ObjTypeId = objTypeId_->value();
	c.ResTypeId = resTypeId_->value();
	result.PeriodIndex = period_->currentIndex();
	// Compares entries, not actions: going from entry 3 to entry 5 and back to 3 counts as not
	// chosen, and the stored seconds stay.
	result.PeriodChosen = result.PeriodIndex != openingPeriod_;
	// The entry shown at opening may stand for other seconds than the stored ones.
	if(result.PeriodChosen)
		c.UpdatePeriod = DurationListSeconds(period_);
	return result;
}

QString WithControlDeviceWin::NodeText() const
{
	return node_->currentText();
}

// A text that differs from the present one also runs NodeChanged, just as typing does, so name and
// description may change with it.
void WithControlDeviceWin::SetNodeText(const QString& text)
{
	node_->setEditText(text);
}

QString WithControlDeviceWin::UnitsText() const
{
	return units_->currentText();
}

// The selection is cleared first because that empties the text; the other way round the new units
// would be lost.
void WithControlDeviceWin::SetUnitsText(const QString& text)
{
	units_->setCurrentIndex(-1);
	units_->setEditText(text);
}

int WithControlDeviceWin::Type() const
{
	return type_->currentIndex();
}

// Both -1 and kCtrlClassCount give -1, and from then on Type() and Result() report -1 instead of
// the number passed in.
void WithControlDeviceWin::SetType(int type)
{
	// A stored type outside the class table shows as none chosen.
	type_->setCurrentIndex(type >= 0 && type < kCtrlClassCount ? type : -1);
}

// Runs on every edit of the node text, typed or picked. NodeFill gets the present name and
// description along with it and answers with both texts, or with nothing, which leaves the fields
// alone.
void WithControlDeviceWin::NodeChanged()
{
	const std::optional<NODE_FILL> fill = NodeFill(context_.Resources, NodeText().toStdString(),
	                                               name_->text().toStdString(), description_->text().toStdString());
	if(!fill)
		return;
	description_->setText(Q(fill->Description));
	name_->setText(Q(fill->Name));
}

// No answer for a type leaves the fields as they are. A disabled level keeps its number: it still
// counts in UpdateOk and is still handed back by Result.
void WithControlDeviceWin::TypeChanged()
{
	const std::optional<LEVEL_FIELDS> fields = LevelFieldsFor(Type());
	if(!fields)
		return;
	upper_->setEnabled(fields->Upper);
	lower_->setEnabled(fields->Lower);
	hysteresis_->setEnabled(fields->Hysteresis);
}

// Tests whether each level has a number, not what the number is: 0 counts as entered, while one
// level without a number is enough to disable the button.
void WithControlDeviceWin::UpdateOk()
{
	ok_->setEnabled(upper_->Value() && lower_->Value() && hysteresis_->Value());
}

void WithControlDeviceWin::Enter()
{
	if(NodeText().isEmpty()) {
		// Returning before accept() is what keeps the dialog open with everything entered so far.
		Prompt(this, kPromptClose, tr("Empty Node"), tr("You must enter a Control resource node."));
		return;
	}
	accept();
}
