/*
 * Edits one automation rule in a dialog whose lists depend on one another. The constructor builds
 * the controls, enters the rule's values and runs the update steps once before connecting them to
 * signals. From then on a choice passes down the chain: a device refills its controls, these
 * refill the condition or action words, and the word decides which fields are enabled. The device
 * and control lists carry positions in devices_ as item data, so that vector must not change while
 * the dialog lives. Enter() gathers the fields with Form() and closes the dialog once the rule
 * could be stored.
 */
#include "ui/automation/with_rule_win.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "automation/rule_words.h"
#include "ui/automation/clock_field.h"
#include "ui/automation/switch_field.h"
#include "ui/common/dialog_parts.h"
#include "ui/common/image_list.h"
#include "ui/common/number_field.h"
#include "ui/common/prompt.h"
#include "ui/common/qt_text.h"

namespace {

// The width follows a fixed number of characters instead of the entries, so the dialog does not
// change size whenever a list is refilled.
QComboBox* DropList(const char* name, QWidget* parent)
{
	QComboBox* list = new QComboBox(parent);
	list->setObjectName(name);
	list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
	list->setMinimumContentsLength(26);
	return list;
}

NUMBER_FIELD* Number(const char* name, QWidget* parent)
{
	NUMBER_FIELD* field = new NUMBER_FIELD(parent);
	field->setObjectName(name);
	field->SetStep(1.0);
	// Leaves room for the widest sample number plus the spin buttons and frame.
	field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000")) + 32);
	return field;
}

// A labelled row: the label in a column of fixed width, then the fields.
QWidget* Row(const QString& label, std::initializer_list<QWidget*> fields, QWidget* parent)
{
	QWidget* row = new QWidget(parent);
	QHBoxLayout* box = new QHBoxLayout(row);
	box->setContentsMargins(0, 0, 0, 0);
	QLabel* text = new QLabel(label, row);
	text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QStringLiteral("Hysteresis:  ")));
	box->addWidget(text);
	for(QWidget* field : fields) {
		// The fields may come with another parent or none; from here on the row owns them and
		// hides or shows them along with itself.
		field->setParent(row);
		box->addWidget(field);
	}
	box->addStretch(1);
	return row;
}

// Hours, minutes and seconds separated by ":".
QWidget* ClockRow(const QString& label, const char* const names[3], CLOCK_FIELD* fields[3], QWidget* parent)
{
	// The largest hours, minutes and seconds, in the order of `fields`.
	static const int kMaximum[3] = {23, 59, 59};
	for(int i = 0; i < 3; i++) {
		fields[i] = new CLOCK_FIELD(kMaximum[i], parent);
		fields[i]->setObjectName(names[i]);
	}
	return Row(label, {fields[0], new QLabel(":", parent), fields[1], new QLabel(":", parent), fields[2]}, parent);
}

// Replaces the words of `list` and selects the one whose code is `keep`. If the new words lack
// that code, findData gives -1 and nothing is selected.
void FillWords(QComboBox* list, const std::vector<RULE_WORD>& words, int keep)
{
	// clear() and addItem() change the current index, which would start the connected steps on a
	// half-filled list. Since the final selection is silent too, the caller must run the next step
	// itself.
	list->blockSignals(true);
	list->clear();
	for(const RULE_WORD& w : words)
		list->addItem(QCoreApplication::translate("WithRuleWin", w.word), w.code);
	list->setCurrentIndex(list->findData(keep));
	list->blockSignals(false);
}

int CodeOf(const QComboBox* list)
{
	// 0 stands for "nothing chosen", which the fill methods rely on when they decide which code to
	// keep.
	return list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
}

void Select(QComboBox* list, int key)
{
	// A key that is not in the list clears the selection. Unlike the fills, this does emit the
	// change signal once the steps are connected.
	list->setCurrentIndex(list->findData(key));
}

// The controls of `device` (its outputs only, when asked), keyed by their positions in the
// device; the control that `want` names is chosen.
void FillCtrls(QComboBox* list, const RULE_DEVICE_CHOICE* device, bool outputsOnly, const DEV_CTRL_ID& want)
{
	list->blockSignals(true);
	list->clear();
	int chosen = -1;
	// A null device leaves the list empty. The item data is the position among all the device's
	// controls, not the row: with an input at 0 and an output at 1, an outputs-only list has one
	// row, row 0, carrying 1.
	for(size_t c = 0; device && c < device->Ctrls.size(); c++) {
		const RULE_CTRL_CHOICE& ctrl = device->Ctrls[c];
		if(outputsOnly && !ctrl.Output)
			continue;
		list->addItem(Q(ctrl.Name), int(c));
		// Both ids must match, because another device can have a control with the same id.
		if(ctrl.Id == want.CtrlId && device->Id == want.DeviceId)
			chosen = list->count() - 1;
	}
	// Nothing is chosen for the user: a list filled from empty would take its first entry.
	list->setCurrentIndex(chosen);
	list->blockSignals(false);
}

void SetClock(CLOCK_FIELD* const fields[3], const CLOCK_FIELDS& value)
{
	fields[0]->SetValue(value.Hours);
	fields[1]->SetValue(value.Minutes);
	fields[2]->SetValue(value.Seconds);
}

// A field left empty stays without a value here and is not turned into 0.
CLOCK_FIELDS ClockOf(CLOCK_FIELD* const fields[3])
{
	return {fields[0]->Value(), fields[1]->Value(), fields[2]->Value()};
}

} // namespace

// `rule` is copied twice: rule_ stays as it was on opening and supplies the fallback choices,
// while result_ is replaced when Enter succeeds.
WithRuleWin::WithRuleWin(const RULE& rule, bool continuation, std::vector<RULE_DEVICE_CHOICE> devices, QWidget* parent)
    : QDialog(parent), rule_(rule), result_(rule), continuation_(continuation), devices_(std::move(devices))
{
	setObjectName("RuleWin");
	setWindowTitle(tr("Rule Settings"));
	setSizeGripEnabled(true);
	const RULE_FORM form = FormOfRule(rule, continuation);

	BuildCondition();
	BuildAction();
	QHBoxLayout* bottom = nullptr;
	QPushButton* help = BuildButtons(bottom);
	QVBoxLayout* box = new QVBoxLayout(this);
	box->addWidget(conditionGrp_);
	box->addWidget(actionGrp_);
	box->addStretch(1);
	box->addLayout(bottom);

	SetTabOrder(help);
	// Opening: the rule's entries, then every step once.
	ShowForm(form);
	// The signals are not connected yet, so the steps are called by hand. They must follow
	// ShowForm, since the control lists are filled from the devices it selected.
	ConditionTypeStep();
	ConditionDeviceStep();
	ActionTypeStep();
	ActionDeviceStep();
	// The word lists exist only after the steps above, so the form's own codes are selected now.
	// The two steps after that enable the fields again to suit the codes.
	Select(condition_, form.Condition);
	Select(action_, form.Action);
	ConditionLevelStep();
	ActionEnablesStep();

	// Connected last, so that filling the dialog does not set off the steps in an order that
	// depends on the widgets.
	connect(conditionType_, &QComboBox::currentIndexChanged, this, &WithRuleWin::ConditionTypeStep);
	connect(conditionDevice_, &QComboBox::currentIndexChanged, this, &WithRuleWin::ConditionDeviceStep);
	connect(conditionControl_, &QComboBox::currentIndexChanged, this, &WithRuleWin::FillConditionCodes);
	connect(condition_, &QComboBox::currentIndexChanged, this, &WithRuleWin::ConditionLevelStep);
	connect(more_, &SWITCH_FIELD::ValueChanged, this, &WithRuleWin::MoreStep);
	connect(actionType_, &QComboBox::currentIndexChanged, this, &WithRuleWin::ActionTypeStep);
	connect(actionDevice_, &QComboBox::currentIndexChanged, this, &WithRuleWin::ActionDeviceStep);
	connect(actionControl_, &QComboBox::currentIndexChanged, this, &WithRuleWin::FillActionCodes);
	// The words offered for a group depend on the group chosen, so they are filled again just as
	// for a new control.
	connect(actionGroup_, &QComboBox::currentIndexChanged, this, &WithRuleWin::FillActionCodes);
	connect(action_, &QComboBox::currentIndexChanged, this, &WithRuleWin::ActionEnablesStep);
	connect(follow_, &QCheckBox::toggled, this, &WithRuleWin::ActionEnablesStep);
	connect(durationType_, &SWITCH_FIELD::ValueChanged, this, &WithRuleWin::ActionEnablesStep);
}

void WithRuleWin::BuildCondition()
{
	conditionGrp_ = new QGroupBox(tr("Condition"), this);
	conditionGrp_->setObjectName("ConditionGrp");
	conditionType_ = DropList("ConditionType", conditionGrp_);
	conditionType_->addItem(tr("Device"), RULE_COND_DEVICE);
	conditionType_->addItem(tr("Time"), RULE_COND_TIME);
	conditionDevice_ = DropList("ConditionDevice", conditionGrp_);
	conditionControl_ = DropList("ConditionControl", conditionGrp_);
	condition_ = DropList("Condition", conditionGrp_);
	conditionLevel_ = Number("ConditionLevel", conditionGrp_);
	hysteresis_ = Number("Hysteresis", conditionGrp_);
	static const char* const kStart[3] = {"StartHours", "StartMinutes", "StartSeconds"};
	static const char* const kFinish[3] = {"FinishHours", "FinishMinutes", "FinishSeconds"};
	static const char* const kDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
	// The options are found by their labels, because SWITCH_FIELD uses the label as the object
	// name.
	more_ = new SWITCH_FIELD({{tr("and"), RULE_AND}, {tr("or"), RULE_OR}, {tr("do"), RULE_DO}}, conditionGrp_);
	more_->setObjectName("ConditionMore");

	// These rows share a parent so that ConditionTypeStep can hide them with one call. The level
	// row needs its own widget because the condition list stands between it and the device rows.
	deviceRows_ = new QWidget(conditionGrp_);
	QVBoxLayout* deviceBox = new QVBoxLayout(deviceRows_);
	deviceBox->setContentsMargins(0, 0, 0, 0);
	deviceBox->addWidget(Row(tr("Device:"), {conditionDevice_}, deviceRows_));
	deviceBox->addWidget(Row(tr("Control:"), {conditionControl_}, deviceRows_));
	levelRow_ = Row(tr("Level:"), {conditionLevel_, new QLabel(tr("Hysteresis:")), hysteresis_}, conditionGrp_);
	timeRows_ = new QWidget(conditionGrp_);
	QVBoxLayout* timeBox = new QVBoxLayout(timeRows_);
	timeBox->setContentsMargins(0, 0, 0, 0);
	timeBox->addWidget(ClockRow(tr("Start:"), kStart, start_, timeRows_));
	timeBox->addWidget(ClockRow(tr("Finish:"), kFinish, finish_, timeRows_));
	QWidget* dayRow = Row(tr("Mon - Sun:"), {}, timeRows_);
	for(int d = 0; d < 7; d++) {
		days_[d] = new QCheckBox(tr(kDays[d]), dayRow);
		days_[d]->setObjectName(kDays[d]);
		// Position 0 holds the row's label and the last one its stretch, so day d goes to d + 1.
		// The cast holds because Row gives its widget a QHBoxLayout.
		static_cast<QHBoxLayout*>(dayRow->layout())->insertWidget(d + 1, days_[d]);
	}
	timeBox->addWidget(dayRow);

	QVBoxLayout* conditionBox = new QVBoxLayout(conditionGrp_);
	conditionBox->addWidget(Row(tr("Type:"), {conditionType_}, conditionGrp_));
	conditionBox->addWidget(deviceRows_);
	conditionBox->addWidget(timeRows_);
	conditionBox->addWidget(Row(tr("Condition:"), {condition_}, conditionGrp_));
	conditionBox->addWidget(levelRow_);
	conditionBox->addWidget(more_);
}

void WithRuleWin::BuildAction()
{
	static const char* const kLength[3] = {"LengthHours", "LengthMinutes", "LengthSeconds"};
	actionGrp_ = new QGroupBox(tr("Action"), this);
	actionGrp_->setObjectName("ActionGrp");
	actionType_ = DropList("ActionType", actionGrp_);
	actionType_->addItem(tr("Device"), RULE_ACT_DEVICE);
	actionType_->addItem(tr("Group"), RULE_ACT_GROUP);
	actionDevice_ = DropList("ActionDevice", actionGrp_);
	actionControl_ = DropList("ActionControl", actionGrp_);
	action_ = DropList("Action", actionGrp_);
	actionLevel_ = Number("ActionLevel", actionGrp_);
	actionGroup_ = DropList("ActionGroup", actionGrp_);
	durationType_ = new SWITCH_FIELD(
	    {{tr("Pulse"), kDurationPulse}, {tr("Timed"), kDurationTimed}, {tr("Forever"), kDurationForever}}, actionGrp_);
	durationType_->setObjectName("DurationType");
	with_ = new QCheckBox(tr("with"), actionGrp_);
	with_->setObjectName("ActionWith");
	follow_ = new QCheckBox(tr("Follow condition"), actionGrp_);
	follow_->setObjectName("Follow");

	// The device rows and the group row take turns: ActionTypeStep shows one and hides the other.
	actionDeviceRows_ = new QWidget(actionGrp_);
	QVBoxLayout* actionDeviceBox = new QVBoxLayout(actionDeviceRows_);
	actionDeviceBox->setContentsMargins(0, 0, 0, 0);
	actionDeviceBox->addWidget(Row(tr("Device:"), {actionDevice_}, actionDeviceRows_));
	actionDeviceBox->addWidget(Row(tr("Control:"), {actionControl_}, actionDeviceRows_));
	actionGroupRow_ = Row(tr("Group:"), {actionGroup_}, actionGrp_);
	QVBoxLayout* actionBox = new QVBoxLayout(actionGrp_);
	actionBox->addWidget(Row(tr("Type:"), {actionType_}, actionGrp_));
	actionBox->addWidget(actionDeviceRows_);
	actionBox->addWidget(actionGroupRow_);
	actionBox->addWidget(Row(tr("Action:"), {action_, new QLabel(tr("Level:")), actionLevel_}, actionGrp_));
	actionBox->addWidget(durationType_);
	// The length uses the same clock fields as a time of day, so it can be at most 23:59:59.
	actionBox->addWidget(ClockRow(tr("Duration:"), kLength, length_, actionGrp_));
	QHBoxLayout* options = new QHBoxLayout;
	options->addWidget(with_);
	options->addWidget(follow_);
	options->addStretch(1);
	actionBox->addLayout(options);
}

// Returns the Help button, which the tab order needs, and hands the finished row back through
// `bottom`, whose value on entry is ignored. The caller must add that layout to the dialog's own.
QPushButton* WithRuleWin::BuildButtons(QHBoxLayout*& bottom)
{
	QPushButton* help = new QPushButton(IMAGECLASS::Icon(IMAGECLASS::Help12), tr("Help.."), this);
	help->setObjectName("Help");
	help->setAutoDefault(false);
	QDialogButtonBox* buttons = EnterCancelButtons(this);
	// Enter must not close the dialog directly: WithRuleWin::Enter first tries to store the form
	// and calls accept() itself when that works.
	disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::accepted, this, &WithRuleWin::Enter);
	connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("Rules"); });
	bottom = new QHBoxLayout;
	bottom->addWidget(help);
	bottom->addStretch(1);
	bottom->addWidget(buttons);
	return help;
}

// Tab order as the rows stand, whichever of them are shown.
void WithRuleWin::SetTabOrder(QPushButton* help)
{
	std::vector<QWidget*> order = {conditionType_, conditionDevice_, conditionControl_};
	// The arrays are used as pointer ranges, so these lengths must match those of start_, finish_,
	// days_ and length_.
	order.insert(order.end(), start_, start_ + 3);
	order.insert(order.end(), finish_, finish_ + 3);
	order.insert(order.end(), days_, days_ + 7);
	order.insert(order.end(), {condition_, conditionLevel_, hysteresis_});
	// The radio buttons are listed one by one, because the SWITCH_FIELD around them is a plain
	// widget that takes no keyboard focus.
	for(QWidget* option : more_->findChildren<QRadioButton*>())
		order.push_back(option);
	order.insert(order.end(), {actionType_, actionDevice_, actionControl_, actionGroup_, action_, actionLevel_});
	for(QWidget* option : durationType_->findChildren<QRadioButton*>())
		order.push_back(option);
	order.insert(order.end(), length_, length_ + 3);
	order.insert(order.end(), {with_, follow_, help});
	ChainTabOrder(order);
}

// Enters the form's values into the controls. It runs before the signals are connected, and it
// leaves the control and word lists alone because the steps fill those.
void WithRuleWin::ShowForm(const RULE_FORM& form)
{
	Select(conditionType_, form.ConditionType);
	Select(actionType_, form.ActionType);
	more_->SetValue(form.More);
	for(size_t d = 0; d < devices_.size(); d++) {
		const RULE_DEVICE_CHOICE& device = devices_[d];
		conditionDevice_->addItem(Q(device.Name), int(d));
		// A device without an output is left out of the action list. The same device can therefore
		// stand in different rows of the two lists, and it is identified by the position stored as
		// item data.
		if(std::any_of(device.Ctrls.begin(), device.Ctrls.end(), [](const RULE_CTRL_CHOICE& c) { return c.Output; }))
			actionDevice_->addItem(Q(device.Name), int(d));
	}
	for(const std::string& group : RuleGroups(devices_))
		actionGroup_->addItem(Q(group));
	// Adding the first entry to an empty list selects it, which would give a rule without a device
	// the first one by accident.
	conditionDevice_->setCurrentIndex(-1);
	actionDevice_->setCurrentIndex(-1);
	for(size_t d = 0; d < devices_.size(); d++) {
		// Devices are matched by id. If no device has the rule's id, the list stays without a
		// choice.
		if(devices_[d].Id == form.ConditionTarget.DeviceId)
			Select(conditionDevice_, int(d));
		if(devices_[d].Id == form.ActionTarget.DeviceId)
			Select(actionDevice_, int(d));
	}
	// A group that no longer exists gives -1, so the list shows nothing instead of another group.
	actionGroup_->setCurrentIndex(actionGroup_->findText(Q(form.Group), Qt::MatchExactly));
	SetClock(start_, form.Start);
	SetClock(finish_, form.Finish);
	// Bit 0 is Monday and bit 6 is Sunday: a value of 96 (32 + 64) checks Saturday and Sunday.
	for(int d = 0; d < 7; d++)
		days_[d]->setChecked(form.Days & (1 << d));
	durationType_->SetValue(form.DurationType);
	SetClock(length_, form.Length);
	with_->setChecked(form.With);
	follow_->setChecked(form.Follow);
	conditionLevel_->SetValue(form.Level);
	hysteresis_->SetValue(form.Hysteresis);
	actionLevel_->SetValue(form.ActionLevel);
}

// Returns a pointer into devices_, or null if nothing is selected or the position is out of range.
// The dialog keeps ownership.
const RULE_DEVICE_CHOICE* WithRuleWin::ChosenDevice(const QComboBox* list) const
{
	if(list->currentIndex() < 0)
		return nullptr;
	const int d = list->currentData().toInt();
	return d >= 0 && d < int(devices_.size()) ? &devices_[size_t(d)] : nullptr;
}

// Turns the choice in a device list and its control list into ids. Without a device the default
// target is returned; without a control the device is filled in and the control members keep their
// defaults.
RULE_TARGET WithRuleWin::Target(const QComboBox* devices, const QComboBox* ctrls) const
{
	RULE_TARGET t;
	const RULE_DEVICE_CHOICE* device = ChosenDevice(devices);
	if(!device)
		return t;
	t.Device = true;
	t.DeviceId = device->Id;
	t.CtrlCount = int(device->Ctrls.size());
	if(ctrls->currentIndex() >= 0) {
		// This is a position among all of the device's controls, also for the outputs-only list,
		// so it is checked against the full count.
		t.Ctrl = ctrls->currentData().toInt();
		if(t.Ctrl >= 0 && t.Ctrl < t.CtrlCount)
			t.CtrlId = device->Ctrls[size_t(t.Ctrl)].Id;
	}
	return t;
}

void WithRuleWin::ConditionTypeStep()
{
	const bool time = CodeOf(conditionType_) == RULE_COND_TIME;
	deviceRows_->setVisible(!time);
	levelRow_->setVisible(!time);
	timeRows_->setVisible(time);
	// Time and device conditions offer different words, so the list is filled again for the new
	// type.
	FillConditionCodes();
}

void WithRuleWin::ConditionDeviceStep()
{
	// The rule's own control is selected again if the user returns to the rule's device. For any
	// other device the list opens without a choice.
	FillCtrls(conditionControl_, ChosenDevice(conditionDevice_), false, rule_.Condition.Dev);
	FillConditionCodes();
	if(continuation_) {
		// The condition of the rule before it decides.
		conditionGrp_->setEnabled(false);
		// None of the steps shows this group again, so it stays hidden for a continuation while
		// its fields keep their values for Form().
		conditionGrp_->setVisible(false);
	}
}

void WithRuleWin::FillConditionCodes()
{
	// -1 means that no control is chosen; ConditionWords then has just the condition type to go
	// by.
	int ctrlClass = -1;
	const RULE_DEVICE_CHOICE* device = ChosenDevice(conditionDevice_);
	const int ctrl = conditionControl_->currentIndex() >= 0 ? conditionControl_->currentData().toInt() : -1;
	if(device && ctrl >= 0 && ctrl < int(device->Ctrls.size()))
		ctrlClass = device->Ctrls[size_t(ctrl)].Type;
	const CONDITION_WORDS words = ConditionWords(CodeOf(conditionType_), ctrlClass);
	// The user's current word is kept where possible, otherwise the rule's. If a new control does
	// not offer the current code, the list ends up empty, and the next fill tries the rule's code
	// again.
	FillWords(condition_, words.words, CodeOf(condition_) ? CodeOf(condition_) : rule_.Condition.Condition);
	// The fill was silent, so the level fields have to be updated from here.
	ConditionLevelStep();
}

void WithRuleWin::ConditionLevelStep()
{
	const int code = CodeOf(condition_);
	// The range test relies on the codes that compare with a level lying together from RULE_EQUAL
	// to RULE_OUTSIDE. No choice gives 0 or the rest of the codes, for which both fields are
	// disabled.
	const bool levels = code >= RULE_EQUAL && code <= RULE_OUTSIDE;
	conditionLevel_->setEnabled(levels);
	hysteresis_->setEnabled(levels);
}

void WithRuleWin::MoreStep()
{
	// "and" and "or" lead on to a further condition, so the action is shown for "do". A
	// continuation shows it whatever more_ says.
	const bool acts = continuation_ || more_->Value() == RULE_DO;
	actionGrp_->setEnabled(acts);
	actionGrp_->setVisible(acts);
}

void WithRuleWin::ActionTypeStep()
{
	const bool group = CodeOf(actionType_) == RULE_ACT_GROUP;
	actionDeviceRows_->setVisible(!group);
	actionGroupRow_->setVisible(group);
	FillActionCodes();
}

void WithRuleWin::ActionDeviceStep()
{
	// An action can set outputs alone, so inputs are left out of this list.
	FillCtrls(actionControl_, ChosenDevice(actionDevice_), true, rule_.Action.Dev);
	FillActionCodes();
	// During opening the ValueChanged signal is not connected yet, and this call is what first
	// shows or hides the action group.
	MoreStep();
}

void WithRuleWin::FillActionCodes()
{
	ACTION_WORDS words;
	// For a group the words follow from the first class found in it; for a device it matters just
	// whether both a device and one of its controls are chosen.
	if(CodeOf(actionType_) == RULE_ACT_GROUP)
		words = GroupActionWords(FirstClassInGroup(devices_, actionGroup_->currentText().toStdString()));
	else
		words = DeviceActionWords(ChosenDevice(actionDevice_) && actionControl_->currentIndex() >= 0);
	// Read before FillWords clears the list. A code chosen by the user goes before the rule's own.
	const int keep = CodeOf(action_) ? CodeOf(action_) : rule_.Action.Action;
	FillWords(action_, words.words, keep);
	ActionEnablesStep();
}

// Runs after a change of action, follow or duration type, since ActionEnables weighs the three
// together. Disabling a field does not clear it, so its value returns when it is enabled again.
void WithRuleWin::ActionEnablesStep()
{
	const ACTION_ENABLES e =
	    ActionEnables(CodeOf(action_), follow_->isChecked(), durationType_->Value() == kDurationTimed);
	follow_->setEnabled(e.follow);
	durationType_->setEnabled(e.durationType);
	for(CLOCK_FIELD* field : length_)
		field->setEnabled(e.length);
	actionLevel_->setEnabled(e.level);
}

// Reads the controls into a form, including those that are hidden or disabled at the moment.
// Choosing a time condition, for example, does not clear the device target.
RULE_FORM WithRuleWin::Form() const
{
	RULE_FORM f;
	f.Continuation = continuation_;
	f.ConditionType = CodeOf(conditionType_);
	f.ConditionTarget = Target(conditionDevice_, conditionControl_);
	f.Condition = CodeOf(condition_);
	f.Level = conditionLevel_->Value();
	f.Hysteresis = hysteresis_->Value();
	f.Start = ClockOf(start_);
	f.Finish = ClockOf(finish_);
	// The reverse of ShowForm: Monday and Wednesday give 1 + 4 = 5.
	f.Days = 0;
	for(int d = 0; d < 7; d++)
		if(days_[d]->isChecked())
			f.Days |= 1 << d;
	// With no option checked, Value() is -1, which is no valid code, so "do" is taken. The
	// duration type below falls back to a pulse in the same way.
	f.More = more_->Value() < 0 ? RULE_DO : more_->Value();
	f.ActionType = CodeOf(actionType_);
	f.ActionTarget = Target(actionDevice_, actionControl_);
	// Without a selected group the name is stored as empty.
	f.Group = actionGroup_->currentIndex() >= 0 ? actionGroup_->currentText().toStdString() : std::string();
	f.Action = CodeOf(action_);
	f.ActionLevel = actionLevel_->Value();
	f.DurationType = durationType_->Value() < 0 ? kDurationPulse : durationType_->Value();
	f.Length = ClockOf(length_);
	f.With = with_->isChecked();
	f.Follow = follow_->isChecked();
	return f;
}

void WithRuleWin::Enter()
{
	// The form is stored into a fresh copy of the opening rule, so a refused attempt changes
	// neither rule_ nor result_, and nothing from it carries over to the next one.
	RULE stored = rule_;
	const std::string error = StoreRuleForm(Form(), stored);
	if(!error.empty()) {
		// The returned text also serves as the key for its translation. The dialog stays open with
		// the entries as they are, so the user can correct them.
		Prompt(this, kPromptClose, windowTitle(), tr(error.c_str()));
		return;
	}
	// Set before accept(), so the result is ready when exec() returns to the caller.
	result_ = stored;
	accept();
}
