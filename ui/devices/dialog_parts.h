#pragma once

// Parts the device and discovery dialogs share: the small grey note above a list, the
// "Enter" and "Cancel" buttons, and the rows of a flat list by position.

#include <QString>
#include <vector>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QTreeWidget;
class QWidget;

// A plain-text note in small grey type, wrapped.
QLabel* SmallNote(const QString& text, QWidget* parent);

// "Enter" (objectName "ok", the default) accepting `dialog` and "Cancel" ("cancel")
// rejecting it.
QDialogButtonBox* EnterCancelButtons(QDialog* dialog);

// The row under the list's cursor, -1 when there is none.
int CursorRowOf(const QTreeWidget* list);
// The selected rows, first to last.
std::vector<int> SelectedRowsOf(const QTreeWidget* list);
