// The network settings: which adapters the application uses.

#include "app/app.h"

void APP::NetworkSettings() {}
