/*
 * Stateless helpers on plain Qt widgets: they wire a button box to its dialog, link tab stops in
 * pairs and turn the items of a flat list into row numbers.
 */
#include "ui/common/dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

QDialogButtonBox* EnterCancelButtons(QDialog* dialog)
{
	QDialogButtonBox* buttons = new QDialogButtonBox(dialog);
	QPushButton* ok = buttons->addButton(QDialog::tr("Enter"), QDialogButtonBox::AcceptRole);
	ok->setObjectName("ok");
	ok->setDefault(true);
	buttons->addButton(QDialog::tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
	QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
	QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
	return buttons;
}

void ChainTabOrder(const std::vector<QWidget*>& widgets)
{
	// Each call places one widget after its predecessor, so the pairs must be linked front to
	// back. Fewer than two widgets change nothing.
	for(size_t i = 1; i < widgets.size(); i++)
		QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

int CursorRowOf(const QTreeWidget* list)
{
	// A nested item would also give -1, since indexOfTopLevelItem finds top-level items only.
	QTreeWidgetItem* item = list->currentItem();
	return item ? list->indexOfTopLevelItem(item) : -1;
}

std::vector<int> SelectedRowsOf(const QTreeWidget* list)
{
	std::vector<int> rows;
	for(int row = 0; row < list->topLevelItemCount(); row++)
		if(list->topLevelItem(row)->isSelected())
			rows.push_back(row);
	return rows;
}
