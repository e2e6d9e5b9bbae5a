#pragma once

// The view control that paints one floor-plan layout.

#include <QWidget>

class MAP : public QWidget {
	Q_OBJECT
public:
	explicit MAP(QWidget* parent = nullptr) : QWidget(parent) {}
	int layoutIndex = -1; // the layout of MapLayouts shown, -1 for none
};
