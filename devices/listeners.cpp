#include "devices/listeners.h"

NETWORKS NetworkFilter;
LISTENERS Listeners;

void NETWORKS::Jsonize(JsonIO& io)
{
	if(io.IsStoring())
		io.Out() = stored_;
	else
		stored_ = io.Value();
}

void LISTENERS::OpenAll() {}
void LISTENERS::Poll() {}
