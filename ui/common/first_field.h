#pragma once

// Dialogs open with the keyboard focus in their first field, so that what the user types at
// once goes there: one watcher over the application does it for every dialog.

class QObject;
class QWidget;

// The first widget of `dialog`'s tab order that takes input (a text field, list, box or
// check box, not a push button), shown and enabled; null when it has none.
QWidget* FirstFieldOf(QWidget* dialog);

// From now until `owner` is destroyed, a dialog (not a message box) that opens with the
// focus on a button or nowhere gets it in its first field. A dialog that set the focus
// itself keeps it.
void InstallFirstFieldFocus(QObject* owner);
