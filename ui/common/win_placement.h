#pragma once

// Placement of windows and lists kept in WINDOW_LAYOUT slots: every dialog restores its
// slot before it runs and stores it after it closes.

#include <QRect>
#include <QSize>
#include <string>

class QHeaderView;
class QTableView;
class QTreeView;
class QWidget;

// Restores a top-level window's geometry from `slot`; nothing when the slot is empty.
void LoadWinPlacement(const std::string& slot, QWidget* window);
// Stores the window's geometry into `slot`; true when the slot changed.
bool StoreWinPlacement(std::string& slot, const QWidget* window);

// The size of a first main window (none stored yet) on a screen whose free area is
// `available`: two thirds of it each way, at least `least` where the screen has room.
QSize FirstWindowSize(const QSize& available, const QSize& least);
// `frame` (a window with its frame) moved, and where it is larger shrunk, so that it lies
// wholly inside `screen`.
QRect FitInside(const QRect& frame, const QRect& screen);
// `size` centred over `over`, then fitted inside `screen`.
QRect CentredOver(const QSize& size, const QRect& over, const QRect& screen);

// A list's column widths as decimal numbers separated by single blanks. Applying a text
// sets as many columns as it names and the list has; the others stay.
std::string ColumnWidthsOf(const QTreeView* list);
void SetColumnWidthsOf(QTreeView* list, const std::string& widths);
std::string ColumnWidthsOf(const QTableView* list);
void SetColumnWidthsOf(QTableView* list, const std::string& widths);
std::string ColumnWidthsOf(const QHeaderView* header);
void SetColumnWidthsOf(QHeaderView* header, const std::string& widths);

// A window with one list, kept in two slots: the window's placement and the list's column
// widths. Loading skips an empty slot; storing writes both and is true when either changed.
void LoadWinAndColumns(const std::string& placement, const std::string& widths, QWidget* window, QTreeView* list);
bool StoreWinAndColumns(std::string& placement, std::string& widths, const QWidget* window, const QTreeView* list);

// Widens every column of a list to its header and cells, so that nothing shows cut until a
// stored width says otherwise.
void FitColumns(QTreeView* list);
// The width `window` needs to show every column of `list` side by side, at most 90% of its
// screen.
int WidthToShow(const QTreeView* list, const QWidget* window);
