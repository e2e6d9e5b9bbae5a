#pragma once

// F1 in a dialog presses its "Help" button, so every window with a help topic opens it
// from the keyboard. Installed once on the application.

void InstallHelpKey();
