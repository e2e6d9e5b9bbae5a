#pragma once

// Devices of the global device list aimed at a libcoap server (COAP_PEER), as the
// interoperability tests of the main window set them up.

#include <string>

class COAP_PEER;
class DEVICE;
struct DEVICE_CTRL;

// A device named `name` at the peer's address and port; an answer is awaited a second, and
// a request sent `retries` times more.
DEVICE* AddPeerDevice(const COAP_PEER& peer, const std::string& name, int retries);

// A relay control of `dev` on the resource `node` (without its leading "/"), named `name`
// and in the group `group`.
DEVICE_CTRL& AddPeerRelay(DEVICE& dev, const std::string& name, const std::string& node,
                          const std::string& group = std::string());
