#pragma once

// "Rule Settings" for one rule: its condition (a device control with a test, or a time
// window on chosen weekdays), how it chains with the next rule, and its action (a control
// or a group, what is sent and for how long). It offers only the words that fit the chosen
// control. "Enter" checks every entry and closes only when all pass; Result() is then the
// rule with the entries stored. The devices come as a copy taken when it opens.

#include <QDialog>
#include <vector>

#include "automation/rule_form.h"

class CLOCK_FIELD;
class NUMBER_FIELD;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class SWITCH_FIELD;

class WithRuleWin : public QDialog {
	Q_OBJECT
public:
	// `continuation`: the rule continues the previous rule's action; only its action is
	// shown and stored.
	WithRuleWin(const RULE& rule, bool continuation, std::vector<RULE_DEVICE_CHOICE> devices,
	            QWidget* parent = nullptr);

	// The entries as they stand.
	[[nodiscard]] RULE_FORM Form() const;
	// The rule with the entries stored (after "Enter" closed the dialog).
	[[nodiscard]] const RULE& Result() const { return result_; }

signals:
	void HelpRequested(const QString& topic);

private:
	void BuildCondition();
	void BuildAction();
	// "Help.." and the "Enter" and "Cancel" buttons in `bottom`; returns "Help..".
	QPushButton* BuildButtons(QHBoxLayout*& bottom);
	void SetTabOrder(QPushButton* help);
	// The rule's entries in the fields, before any step has run.
	void ShowForm(const RULE_FORM& form);
	void Enter();
	void ConditionTypeStep();
	void ConditionDeviceStep();
	void FillConditionCodes();
	void ConditionLevelStep();
	void MoreStep();
	void ActionTypeStep();
	void ActionDeviceStep();
	void FillActionCodes();
	void ActionEnablesStep();
	const RULE_DEVICE_CHOICE* ChosenDevice(const QComboBox* list) const;
	RULE_TARGET Target(const QComboBox* devices, const QComboBox* ctrls) const;

	RULE rule_, result_;
	bool continuation_;
	std::vector<RULE_DEVICE_CHOICE> devices_;

	QGroupBox* conditionGrp_;
	QComboBox* conditionType_;
	QComboBox* conditionDevice_;
	QComboBox* conditionControl_;
	QComboBox* condition_;
	NUMBER_FIELD* conditionLevel_;
	NUMBER_FIELD* hysteresis_;
	CLOCK_FIELD* start_[3];
	CLOCK_FIELD* finish_[3];
	QCheckBox* days_[7];
	SWITCH_FIELD* more_;
	QWidget* deviceRows_;
	QWidget* levelRow_;
	QWidget* timeRows_;

	QGroupBox* actionGrp_;
	QComboBox* actionType_;
	QComboBox* actionDevice_;
	QComboBox* actionControl_;
	QComboBox* action_;
	NUMBER_FIELD* actionLevel_;
	QComboBox* actionGroup_;
	SWITCH_FIELD* durationType_;
	CLOCK_FIELD* length_[3];
	QCheckBox* with_;
	QCheckBox* follow_;
	QWidget* actionDeviceRows_;
	QWidget* actionGroupRow_;
};
