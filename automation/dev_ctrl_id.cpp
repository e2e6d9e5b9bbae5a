#include "automation/dev_ctrl_id.h"

namespace {

// {"ID": n}: the one-key wrapper around each of the two IDs.
struct ID_HOLDER {
	std::int32_t& id;
	void Jsonize(JsonIO& io) { io("ID", id); }
};

} // namespace

void DEV_CTRL_ID::Jsonize(JsonIO& io)
{
	ID_HOLDER device{DevId};
	ID_HOLDER control{CtrlId};
	io("Device", device)("Control", control);
}
