#pragma once

// Parts the dialogs of every area share: the "Enter" and "Cancel" buttons, and the rows of
// a flat list by position.

#include <QString>
#include <vector>

class QDialog;
class QDialogButtonBox;
class QTreeWidget;
class QWidget;

// "Enter" (objectName "ok", the default) accepting `dialog` and "Cancel" ("cancel")
// rejecting it.
QDialogButtonBox* EnterCancelButtons(QDialog* dialog);

// Tab moves through `widgets` in this order, the last followed by the first.
void ChainTabOrder(const std::vector<QWidget*>& widgets);

// The row under the list's cursor, -1 when there is none.
int CursorRowOf(const QTreeWidget* list);
// The selected rows, first to last.
std::vector<int> SelectedRowsOf(const QTreeWidget* list);
