/*
 * Keeps combo box rows equal to duration table indexes, so the current row converts straight back
 * to seconds; the list must therefore be empty before it is filled.
 */
#include "ui/common/duration_list.h"

#include <QCoreApplication>
#include <QComboBox>

#include "base/duration_table.h"

int DurationList(QComboBox* list, int seconds, bool permanent, bool automatic)
{
	// Used as a count, the automatic entry's own index ends the list just before it.
	const int count = automatic ? kDurationCount : kDurationAutomatic;
	for(int index = 0; index < count; index++)
		list->addItem(QCoreApplication::translate("DURATION", DurationLabel(index, permanent).c_str()));
	const int chosen = DurationIndex(seconds, automatic);
	list->setCurrentIndex(chosen);
	return chosen;
}

int DurationListSeconds(const QComboBox* list)
{
	return DurationSeconds(list->currentIndex());
}
