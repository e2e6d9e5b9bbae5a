#pragma once

// Every window opens wholly on the screen that holds the main window. One watcher over the
// application fits each window as it is shown: a window placed before (by the user or by a
// stored placement) is moved, and shrunk where it is larger, onto that screen; a window
// that is not a dialog and not placed yet opens centred over the main window (a dialog
// centres itself over its owner).

class QWidget;

// Watches from now until `mainWindow` is destroyed.
void InstallKeepOnMainScreen(QWidget* mainWindow);
