/*
 * Keeps a single process-wide hook: setting another replaces it, and null switches reporting off.
 */
#include "ui/common/drawn_text.h"

#include <QString>

static DRAWN_TEXT_HOOK drawnTextHook = nullptr;

void SetDrawnTextHook(DRAWN_TEXT_HOOK hook)
{
	drawnTextHook = hook;
}

void ReportDrawnText(const QString& text)
{
	if(drawnTextHook)
		drawnTextHook(text);
}
