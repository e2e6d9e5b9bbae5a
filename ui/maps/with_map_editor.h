#pragma once

// The layout editor window ("Edit Layout"): a tool bar with the layout's properties, adding
// a device or control image, the list of placed images and delete mode, over a map of the
// edited layout. The tool bar only asks; the caller runs the dialogs.

#include <QDialog>

#include "ui/maps/map.h"

class QToolBar;

class WithMapEditor : public QDialog {
	Q_OBJECT
public:
	explicit WithMapEditor(MAP_LAYOUT& layout, QWidget* parent = nullptr);

	MAP* Map() const { return map_; }

signals:
	void PropertiesRequested();
	void AddRequested();
	void ManageRequested();

private:
	QToolBar* bar_;
	MAP* map_;
};
