#pragma once

// Texts that a custom-painted widget (a map, a chart) draws with its own painter, reported
// for whoever watches the drawn texts (the GUI test runner). Without a watcher a report
// costs one pointer test.

class QString;

using DRAWN_TEXT_HOOK = void (*)(const QString& text);

void SetDrawnTextHook(DRAWN_TEXT_HOOK hook);

// Call once for every text painted directly, as it is shown.
void ReportDrawnText(const QString& text);
