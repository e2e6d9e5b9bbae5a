#include "app/dock_layout.h"

#include <QByteArray>
#include <QMainWindow>

#include "app/core/dock_slot.h"

static std::string ToStd(const QByteArray& bytes)
{
	return std::string(bytes.constData(), bytes.size());
}
static QByteArray ToBytes(const std::string& s)
{
	return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

void LoadDockLayout(const std::string& slot, QMainWindow* window)
{
	DOCK_SLOT dock = DecodeDockSlot(slot);
	if(!dock.state.empty())
		window->restoreState(ToBytes(dock.state));
}

bool StoreDockLayout(std::string& slot, const QMainWindow* window)
{
	DOCK_SLOT dock = DecodeDockSlot(slot);
	dock.state = ToStd(window->saveState());
	std::string now = EncodeDockSlot(dock);
	if(now == slot)
		return false;
	slot = std::move(now);
	return true;
}
