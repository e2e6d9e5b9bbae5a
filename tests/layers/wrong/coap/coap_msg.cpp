#include "coap/coap_msg.h"
#include "net/skt.h"
#include "devices/device.h"
