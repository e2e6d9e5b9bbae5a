// Asking a device for one of its resources by hand and showing the answer.

#include "app/devices_controller.h"

#include <QPointer>
#include <chrono>

#include "app/services.h"
#include "devices/forms/query_nodes.h"
#include "devices/device.h"
#include "coap/ipso_name.h"
#include "ui/common/busy_wait.h"
#include "ui/common/win_placement.h"
#include "ui/devices/with_query_device_win.h"
#include "ui/devices/with_show_query_device_win.h"

namespace {

// A device that has not announced its resources yet is asked for them, and its socket is
// read while we wait (up to about a second, the windows kept painting), so that the list
// can arrive before the dialog offers its choices.
void AwaitResources(DEVICE& device)
{
	if(!device.Resources.empty())
		return;
	device.RequestResources();
	BusyWait([&device] { return !device.Resources.empty(); }, [&device] { device.Poll(); }, 100,
	         std::chrono::milliseconds(10));
}

// The response window of one query: it is the device's receiver while it is open, and
// shows only the answer to its own question; once it closes, a later answer goes nowhere.
void ShowQueryDevice(APP_SERVICES& services, QWidget* parent, DEVICE& device, const std::string& path,
                     const std::string& filter)
{
	WithShowQueryDeviceWin window(ReplaceIpsoIds(path), device.GetName(), parent);
	LoadWinPlacement(services.Layout()[kShowQueryDeviceWin], &window);
	QPointer<WithShowQueryDeviceWin> shown(&window);
	device.OnQueryResult = [shown, &device, path, filter](const std::string& text) {
		if(shown && AnswersQuery(device.LastDatagram, path, filter))
			shown->ShowResponse(text);
	};
	device.Query(path, filter);
	window.exec();
	device.OnQueryResult = nullptr;
	if(StoreWinPlacement(services.Layout()[kShowQueryDeviceWin], &window))
		services.SaveLayout();
}

} // namespace

void DEVICES_CONTROLLER::QueryDevice(DEVICE& device, int ctrl)
{
	if(ctrl >= 0) {
		if(ctrl < static_cast<int>(device.Ctrls.size()))
			ShowQueryDevice(services_, window_, device, device.Ctrls[static_cast<size_t>(ctrl)].Cfg.Node, {});
		return;
	}
	AwaitResources(device);
	WithQueryDeviceWin dialog(QueryChoices(device.Resources, device.Cfg.UseIpso), window_);
	LoadWinPlacement(services_.Layout()[kQueryDeviceWin], &dialog);
	connect(&dialog, &WithQueryDeviceWin::HelpRequested, this,
	        [this](const QString& topic) { services_.ShowManual(topic.toStdString()); });
	connect(&dialog, &WithQueryDeviceWin::QueryRequested, this, [this, &device, &dialog] {
		ShowQueryDevice(services_, window_, device, QueryPath(dialog.Node(), device.Resources, device.Cfg.UseIpso),
		                dialog.Filter());
	});
	dialog.exec();
	if(StoreWinPlacement(services_.Layout()[kQueryDeviceWin], &dialog))
		services_.SaveLayout();
}
