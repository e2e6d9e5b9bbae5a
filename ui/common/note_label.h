#pragma once

// The explanation under a window's controls: a plain-text, word-wrapped label in small grey
// type, named "Note".

class QLabel;
class QString;
class QWidget;

QLabel* NoteLabel(const QString& text, QWidget* parent);
