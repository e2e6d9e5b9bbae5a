#include "ui/devices/with_device_controls_win.h"

#include <QPushButton>
#include <QTreeWidget>

WithDeviceControlsWin::WithDeviceControlsWin(const std::vector<CONTROL_ROW>&, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), edit_(new QPushButton(this)), add_(new QPushButton(this)),
      remove_(new QPushButton(this)), all_(new QPushButton(this))
{}

int WithDeviceControlsWin::RowCount() const
{
	return 0;
}
int WithDeviceControlsWin::CursorRow() const
{
	return -1;
}
bool WithDeviceControlsWin::IsSelected(int) const
{
	return false;
}
bool WithDeviceControlsWin::HasSelectionOrCursor() const
{
	return false;
}
void WithDeviceControlsWin::SetRow(int, const CONTROL_ROW&) {}
void WithDeviceControlsWin::AppendRow(const CONTROL_ROW&) {}
void WithDeviceControlsWin::RemoveRow(int) {}
void WithDeviceControlsWin::EnableButtons(bool, bool, bool) {}
