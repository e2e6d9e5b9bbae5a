#pragma once

// Starting widths of list columns: wide enough for their header texts and their cells.

#include <QObject>
#include <QString>
#include <vector>

class QTableView;
class QTreeView;

// The width column `column` of `list` needs for its header text, its cells and, when
// given, `sample` (a text the column will hold, such as a full time stamp).
int ColumnFitWidth(const QTreeView* list, int column, const QString& sample = {});
int ColumnFitWidth(const QTableView* list, int column, const QString& sample = {});

// Sets the columns of a list to their contents (the last one at least, as it takes the rest
// of the view) each time Fit runs, until the widths are set otherwise: stored widths applied,
// or a column dragged by the user. Once widened for a longer text, a column keeps that
// width when the text goes, so the columns do not jump as the rows change.
class COLUMN_FIT : public QObject {
public:
	explicit COLUMN_FIT(QTreeView* list);

	void Fit();
	// Leaves the widths as they are from now on.
	void Stop() { following_ = false; }
	bool Following() const { return following_; }

private:
	void OnSectionResized(int column);

	QTreeView* list_;
	std::vector<int> given_; // the widths Fit has set
	bool following_ = true;
	bool fitting_ = false;
};
