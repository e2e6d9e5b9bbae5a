// The assisted setup: from a first start to named devices and controls.

#include "app/app.h"

void APP::Wizz(bool)
{
	wizzRuns++;
}
