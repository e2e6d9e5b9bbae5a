#pragma once

// A device's answer to a discovery poll: its link list with one resource.

#include "coap/coap_msg.h"

inline COAP_MSG LinkAnswer()
{
	COAP_MSG msg;
	msg.Type = kCoapAck;
	msg.Code = 205;
	msg.Format = 40;
	msg.Payload = "</3311/0/5850>";
	return msg;
}
