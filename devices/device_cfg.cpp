#include "devices/device_cfg.h"

#include "devices/secret_field.h"

void DEVICE_CFG::Jsonize(JsonIO& io)
{
	io("Name", Name)("Description", Description)("IpAdr", IpAdr);
	JsonizeSecret(io, "PskKey", PskKey, PskKeyUnread);
	io("PskId", PskId)("UseIpso", UseIpso)("Tls", Tls)("NetIfaceNum", NetIfaceNum)("LoggingLevel", LoggingLevel)(
	    "PollingPeriod", PollingPeriod)("RespTimeout", RespTimeout)("RetryCnt", RetryCnt);
}
