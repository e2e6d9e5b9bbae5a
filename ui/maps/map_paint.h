#pragma once

// Painting a layout: the background, then every placed image in the picture its device or
// control calls for, with the alarm outlines and the offline frame. Each paint advances
// the flash state of every image by one step.

#include <QSize>

class QPainter;
struct MAP_LAYOUT;

void PaintMapLayout(QPainter& painter, QSize view, MAP_LAYOUT& layout);

// The three alarm outlines around the image at (x, y) of size w x h, on one diagonal pair
// of quarters chosen by `phase`, which then moves to the other pair.
void PaintMapAlarm(QPainter& painter, int x, int y, int w, int h, int& phase);
