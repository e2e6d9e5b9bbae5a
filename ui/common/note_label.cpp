/*
 * Builds a wrapped note label whose type is 85% of the label's own font size, 10 points becoming
 * 8.5.
 */
#include "ui/common/note_label.h"

#include <QLabel>

QLabel* NoteLabel(const QString& text, QWidget* parent)
{
	QLabel* note = new QLabel(text, parent);
	note->setObjectName("Note");
	note->setTextFormat(Qt::PlainText);
	note->setWordWrap(true);
	QFont small = note->font();
	small.setPointSizeF(small.pointSizeF() * 0.85);
	note->setFont(small);
	note->setStyleSheet("color: grey");
	return note;
}
