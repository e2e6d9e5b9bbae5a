#include "automation/dev_ctrl_id.h"

namespace {

// {"ID": n}: the one-key wrapper around each of the two IDs.
struct ID_HOLDER {
	int& id;
	void Jsonize(JsonIO& io) { io("ID", id); }
};

} // namespace

void JsonizeValue(JsonIO& io, DEV_CTRL_ID& id)
{
	if(!JsonizeObjectBegin(io))
		return;
	ID_HOLDER device{id.DeviceId};
	ID_HOLDER control{id.CtrlId};
	io("Device", device)("Control", control);
}
