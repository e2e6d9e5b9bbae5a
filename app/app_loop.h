#pragma once

// MAIN_LOOP: the main window's main loop on the GUI thread: sockets read as soon as they
// are readable, the BASIC program's slice every tenth of a second, the per-second step just
// after each wall-clock second begins, and the devices' own steps spread over the second.
// Each body keeps from running again inside itself (a modal dialog it opens runs its own
// event loop).

#include <QObject>

#include "app/core/second_counter.h"
#include "coap/coap_server.h"

class APP_DOC;
class AUTOMATION_CONTROLLER;
class CLOCK;
class DEVICES_CONTROLLER;
class DISCOVERY_CONTROLLER;
class MAPS_CONTROLLER;
class QSocketNotifier;
class QTimer;

class MAIN_LOOP : public QObject {
	Q_OBJECT
public:
	MAIN_LOOP(APP_DOC& doc, CLOCK& clock, DEVICES_CONTROLLER& devices, DISCOVERY_CONTROLLER& discovery,
	          AUTOMATION_CONTROLLER& automation, MAPS_CONTROLLER& maps);

	// Arms the poll on the sockets and the timers; the seconds count from now.
	void Start();

	// Timer bodies.
	void PollTick();
	void SecondTick();
	void ReadReadySockets();
	// The devices' views and the rules follow the devices, once per turn in which one changed.
	void RefreshIfChanged();

	COAP_SERVER localServer; // the application as a CoAP device; served once it is opened

private:
	void ArmSecondTimer();
	void DeviceStep();

	APP_DOC& doc_;
	CLOCK& clock_;
	DEVICES_CONTROLLER& devices_;
	DISCOVERY_CONTROLLER& discovery_;
	AUTOMATION_CONTROLLER& automation_;
	MAPS_CONTROLLER& maps_;
	SECOND_COUNTER seconds_;
	QTimer* secondTimer_ = nullptr;
	QTimer* deviceTimer_ = nullptr; // the devices' per-second steps, spread over the second
	QSocketNotifier* pollNotifier_ = nullptr;
	bool inPoll_ = false, inSecond_ = false;
	bool inRead_ = false;
	bool inDeviceStep_ = false;
};
