#pragma once

// The settings of one control, titled with its device's name and address: node, name,
// description, update period, type, units, the levels at which it counts as active, its
// group, its override ids and whether its values are stored. The Node list offers the
// device's resources, and choosing one fills in the description (and an empty name). OK
// with an empty Node only tells the user so; the dialog stays open with the input.

#include <QDialog>

#include "devices/forms/ctrl_settings.h"

class NUMBER_FIELD;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// What the dialog hands back once accepted.
struct CTRL_SETTINGS_RESULT {
	// The record as edited: Node is the node to store (see NodeValue), Units the text as
	// entered, Type -1 while no type is chosen, UpdatePeriod the seconds of the chosen entry
	// once another entry than the opening one is chosen (the stored seconds until then).
	CTRL_CFG Cfg;
	int PeriodIndex = 0;       // the chosen update-period entry
	bool PeriodChosen = false; // another entry than the one shown at opening
};

class WithControlDeviceWin : public QDialog {
	Q_OBJECT
public:
	WithControlDeviceWin(const CTRL_CFG& cfg, const CTRL_SETTINGS_CONTEXT& context, QWidget* parent = nullptr);

	[[nodiscard]] CTRL_SETTINGS_RESULT Result() const;

	// The update-period entry shown at opening.
	[[nodiscard]] int OpeningPeriodIndex() const { return openingPeriod_; }
	[[nodiscard]] QString NodeText() const;
	void SetNodeText(const QString& text);
	[[nodiscard]] QString UnitsText() const;
	void SetUnitsText(const QString& text);
	// The chosen class, -1 when none.
	[[nodiscard]] int Type() const;
	void SetType(int type);

private:
	// Name, node, description, update period, type and units.
	QFormLayout* BuildTopRows();
	// The levels at which the control counts as active.
	QGroupBox* BuildActiveGroup();
	// The object and type numbers that replace the defaults.
	QGroupBox* BuildOverrideGroup();
	// "Enter", "Cancel" and "Help..".
	QDialogButtonBox* BuildButtons();
	void NodeChanged();
	void TypeChanged();
	void UpdateOk();
	void Enter();

	CTRL_CFG cfg_;
	CTRL_SETTINGS_CONTEXT context_;
	int openingPeriod_ = 0;
	QLineEdit* name_;
	QComboBox* node_;
	QLineEdit* description_;
	QComboBox* period_;
	QComboBox* type_;
	QComboBox* units_;
	NUMBER_FIELD* upper_;
	NUMBER_FIELD* lower_;
	NUMBER_FIELD* hysteresis_;
	QCheckBox* inverse_;
	QCheckBox* reportAlarm_;
	QLineEdit* class_;
	QLineEdit* objectId_;
	QSpinBox* objTypeId_;
	QSpinBox* resTypeId_;
	QCheckBox* storeData_;
	QPushButton* ok_;
};
