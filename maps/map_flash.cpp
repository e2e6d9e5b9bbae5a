#include "maps/map_flash.h"

#include "devices/device.h"

MAP_IMG_STATE ReadImageState(MAP_DEV_IMG& img)
{
	MAP_IMG_STATE s;
	s.isCtrl = img.DevCtrlId.CtrlId != 0;
	std::lock_guard guard(DeviceList.Lock());
	if(s.isCtrl) {
		DEVICE* device = DeviceList.FindDeviceCtrl(img.DevCtrlId);
		if(!device)
			return s;
		const DEVICE_CTRL& ctrl = device->Ctrls[img.DevCtrlId.CtrlPos];
		s.state = ctrl.State;
		s.reportAlarm = ctrl.Cfg.ReportAlarm;
		s.offline = device->Offline;
	}
	else {
		DEVICE* device = DeviceList.FindDevice(img.DevCtrlId);
		if(!device)
			return s;
		s.offline = device->Offline;
	}
	s.found = true;
	return s;
}

MAP_IMG_LOOK StepImage(MAP_DEV_IMG& img, const MAP_IMG_STATE& in, bool flashActive)
{
	MAP_IMG_LOOK look;
	img.Active = false;
	if(!in.found) {
		img.Flash = 0;
		return look;
	}
	bool first = false;
	bool activeCandidate = false; // a candidate picture was chosen: the active one
	if(in.isCtrl && in.state != 0) {
		img.Active = true;
		if(!(img.Flash & kFlashActiveShown)) {
			img.Flash |= kFlashActiveShown;
			activeCandidate = true;
			first = true;
		}
		else
			activeCandidate = !flashActive;
		if(in.reportAlarm && !(img.Flash & kFlashAlarmShown)) {
			img.Flash |= kFlashAlarmShown;
			look.alarm = true;
			if(in.offline)
				img.Active = true;
			look.activePicture = activeCandidate;
			return look;
		}
	}
	look.activePicture = activeCandidate;
	if(in.offline) {
		img.Active = true;
		if(first)
			return look;
		if(img.Flash & kFlashFrameShown)
			img.Flash = 0;
		else {
			img.Flash |= kFlashFrameShown;
			look.frame = true;
		}
	}
	else if(!first)
		img.Flash = 0;
	return look;
}
