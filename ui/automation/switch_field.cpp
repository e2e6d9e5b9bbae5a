/*
 * Keeps each option's value as its button id in a QButtonGroup, so reading, setting and signalling
 * a value all go through the group.
 */
#include "ui/automation/switch_field.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

SWITCH_FIELD::SWITCH_FIELD(const std::vector<std::pair<QString, int>>& options, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this))
{
	QHBoxLayout* row = new QHBoxLayout(this);
	row->setContentsMargins(0, 0, 0, 0);
	for(const auto& [label, value] : options) {
		QRadioButton* option = new QRadioButton(label, this);
		option->setObjectName(label);
		// Qt reserves id -1 for "none checked", so an option's value should not be -1.
		group_->addButton(option, value);
		row->addWidget(option);
	}
	row->addStretch(1);
	// A change toggles two buttons, one off and one on; passing on the second alone gives one
	// signal per change.
	connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
		if(on)
			emit ValueChanged(id);
	});
}

int SWITCH_FIELD::Value() const
{
	return group_->checkedId();
}

void SWITCH_FIELD::SetValue(int value)
{
	// A value without an option leaves the current choice as it is.
	if(QAbstractButton* option = group_->button(value))
		option->setChecked(true);
}
