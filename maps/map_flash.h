#pragma once

// The per-paint step of a placed image: which picture it shows, and whether the alarm
// outlines or the offline frame go with it. Every paint advances the step, so a view
// repainted once a second flashes at half a hertz.

#include "maps/map_layouts.h"

// What the image stands for at this paint.
struct MAP_IMG_STATE {
	bool found = false;       // the device (and the control, for a control image) exists
	bool isCtrl = false;      // a control image (control ID not 0)
	int state = -1;           // the control's state: 0 inactive, anything else active
	bool reportAlarm = false; // the control's settings report alarms
	bool offline = false;     // the device does not answer
};

// What one paint draws for the image.
struct MAP_IMG_LOOK {
	bool activePicture = false; // the active picture, else the normal one
	bool alarm = false;         // the alarm outlines
	bool frame = false;         // the offline frame
};

// The state of the image's device or control, looked up in the device list (refreshing the
// cached positions of its reference).
MAP_IMG_STATE ReadImageState(MAP_DEV_IMG& img);

// Advances the image's painting state by one paint and says what to draw; sets Active when
// the image is in an active, alarm or offline state.
MAP_IMG_LOOK StepImage(MAP_DEV_IMG& img, const MAP_IMG_STATE& in, bool flashActive);
