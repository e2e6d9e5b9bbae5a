#pragma once

// Parts both control chart windows share: their image buttons, and the closing buttons
// (Close, Help..) at the end of their button row.

#include <QKeySequence>
#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;
class QToolButton;
class QWidget;

// A button showing only the image at `image` (IMAGECLASS position), with the tip; `key`,
// when given, presses it from anywhere in the window.
QToolButton* ChartButton(QWidget* parent, const char* name, const QString& tip, int image,
                         const QKeySequence& key = {});

// "Close" (objectName "cancel", rejecting `dialog`) and "Help.." ("Help"), appended to `row`;
// returns Help for the caller to connect.
QPushButton* AddCloseHelp(QDialog* dialog, QBoxLayout* row);
