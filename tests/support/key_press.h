#pragma once

// Typing a key into a shown window the way the platform delivers it: the application's
// shortcuts see the key first, then the widget with the keyboard focus gets it.

#include <QString>
#include <Qt>

class QWidget;

// Presses and releases `key` (with `text`, the characters it types) in the window of
// `widget`, which must be shown.
void PressKey(QWidget* widget, Qt::Key key, const QString& text = {});

// Makes the window of `widget` the active one and gives `widget` the focus; false when the
// platform did not activate it within a few seconds.
bool FocusIn(QWidget* widget);
