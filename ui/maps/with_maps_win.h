#pragma once

// A list window of the layout maps: "Manage Layouts" (one row per layout) and "Manage Map
// Devices / Controls" (one row per placed image, with its picture). The buttons only ask:
// New.., Edit.. (and a double-click) and Remove.. emit their requests, and the caller acts
// on the layouts by row position and keeps the rows in step.

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <vector>

#include "ui/common/list_manager.h"

class QPushButton;
class QTreeWidget;

struct MAPS_ROW {
	QImage image; // shown unscaled in the first column when not null
	QStringList cells;
};

class WithMapsWin : public QDialog, public LIST_ROWS {
	Q_OBJECT
public:
	// `name` the window's layout name, `helpTopic` the manual topic of its Help button.
	WithMapsWin(const QString& name, const QString& title, const QString& note, const QStringList& columns,
	            const QString& helpTopic, QWidget* parent = nullptr);

	void SetRows(const std::vector<MAPS_ROW>& rows);
	void AppendRow(const MAPS_ROW& row);
	// Edit.. and Remove.. act while there is a row to act on.
	void EnableButtons(bool enable);

signals:
	void NewRequested();
	void EditRequested();
	void RemoveRequested();
	void HelpRequested(const QString& topic);

private:
	QPushButton* edit_;
	QPushButton* remove_;
};
