// "Devices Found": a forced discovery and the adding of the devices it found, and the
// settings of background discovery.

#include "app/app.h"

void APP::DevicesFound() {}
void APP::ScanningTick() {}
void APP::BackgroundDiscoverySettings(bool) {}
