#pragma once

// The pick list: one row per choice under the given column titles, "Enter" and "Cancel",
// sizeable. Each row stands for an index of the caller's (a control's position, a
// device's); a double click on a row acts as Enter.

#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

class QTreeWidget;

struct LIST_ROW {
	std::vector<std::string> Cells; // shown as plain text
	int Index = -1;                 // what the row stands for
};

class WithListWin : public QDialog {
	Q_OBJECT
public:
	WithListWin(const QString& title, const QStringList& columns, const std::vector<LIST_ROW>& rows,
	            QWidget* parent = nullptr);

	QTreeWidget* List() const { return list_; }
	// The row under the cursor, -1 when there is none.
	[[nodiscard]] int CursorRow() const;
	// The index the cursor row stands for, -1 when there is no cursor.
	[[nodiscard]] int CursorIndex() const;

private:
	QTreeWidget* list_;
};
