#pragma once

// DEVICE: one managed CoAP device. Its settings, its controls, the resources it announced,
// its own socket and the state of its protocol engine: at most one confirmable request
// awaits an answer at a time, the others wait in a queue; time-outs resend and finally
// give up, keep-alives and status polls keep the picture fresh, observed controls report
// by themselves (RFC 7641). Everything runs on the GUI thread; time comes from the CLOCK
// the device is given, and the per-second step (Tick) counts every countdown down.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json_io.h"
#include "coap/coap_msg.h"
#include "coap/coap_payload.h"
#include "devices/device_cfg.h"
#include "devices/device_ctrl.h"
#include "net/skt.h"

// What a device awaits.
enum REQUEST_TYPE : int {
	kReqStopped = 0,
	kReqIdle = 1,
	kReqResources = 2,
	kReqKeepAlive = 3,
	kReqStatus = 4,
	kReqCommand = 5,
	kReqObserve = 6,
	kReqQuery = 7,
	kReqRegister = 8,
};

// One queued request. The control is named by its ID (0 none), so that removing a control
// can never redirect a request to the control that moved into its place.
struct DEVICE_REQUEST {
	REQUEST_TYPE Type = kReqIdle;
	int CtrlId = 0;
	COAP_MSG Msg;
};

// Sources of a command.
enum COMMAND_SOURCE : int { kCmdManual = 1, kCmdRule = 2, kCmdProgram = 3, kCmdRaw = 10 };

class DEVICE {
public:
	explicit DEVICE(CLOCK& clock = SystemClock());
	~DEVICE();
	DEVICE(const DEVICE&) = delete;
	DEVICE& operator=(const DEVICE&) = delete;

	// ---- Record (stored) ----
	int ID = 0;
	DEVICE_CFG Cfg;
	std::string RegPskKey;       // issued by a gateway; a secret
	std::string RegPskKeyUnread; // its stored form when it could not be read
	std::string RegPskId;
	std::vector<DEVICE_CTRL> Ctrls;

	// ---- Run-time state ----
	REQUEST_TYPE ReqType = kReqStopped;
	std::vector<DEVICE_REQUEST> Queue;
	std::string LinkText;
	std::vector<COAP_RESOURCE> Resources;
	int KeepAliveCountdown = 0;
	int ReplyCountdown = 0;
	int RetriesLeft = 0;
	bool Heard = false;
	bool Offline = false;
	bool Started = false;
	bool OverflowLogged = false;
	bool DrainPending = false;
	bool RegAttempted = false;
	int CurCtrl = 0; // ID of the control of the awaited request and of the polling walk, 0 none
	std::uint16_t NextMsgId = 1;
	int InFlightId = -1;
	std::string InFlightToken;  // token of the awaited request (separate responses carry it)
	bool AwaitSeparate = false; // the request was acknowledged empty; its answer comes separately
	int LastRespCode = 0;
	int SentCnt = 0, RecvCnt = 0, ResentCnt = 0;
	// Datagrams that did not come from the device, answers that do not match the awaited
	// request, notifications of no observation it holds or older than one already taken:
	// dropped unlogged, only counted.
	std::int64_t DroppedCnt = 0;
	std::string LastDatagram;
	std::string LastHost;
	std::string Block2Buf;
	bool Changed = false;
	SKT Skt;
	std::function<void(const std::string&)> OnQueryResult;
	int TreeNode = 0;
	int TickSlot = -1; // the slot of the device list's wheel in which it steps, -1 none

	static constexpr size_t kMaxQueue = 100;
	static constexpr size_t kRecvBufSize = 2047;
	static constexpr size_t kMaxBlock2 = 1 << 20;
	// How long an answer that was acknowledged empty (RFC 7252 section 5.2.2) may take.
	static constexpr int kSeparateWait = 60;

	void Jsonize(JsonIO& io);

	// ---- Record operations ----
	std::string GetName() const;
	DEVICE_CTRL& AddCtrl();
	int NextCtrlId() const;
	// Removes a control with its pending restore; requests for it lose their control.
	void RemoveCtrl(int index);
	int CtrlIndexOf(int ctrlId) const; // -1 when no control has that ID
	DEVICE_CTRL* CtrlById(int ctrlId);
	int CurCtrlIndex() const { return CtrlIndexOf(CurCtrl); }
	std::string GetCtrlPath(int index) const;
	std::string GetResourcePath(int index) const;
	bool GetCtrlState(int index, int& state, std::int64_t& value) const;
	bool GetCtrlType(int index, int& type) const;
	bool GetCtrlTimes(int index, std::int64_t& update, std::int64_t& command, int& duration) const;
	int DestPort() const { return PortOverride ? PortOverride : Cfg.Tls ? 5684 : 5683; }
	// The pre-shared key and identity its DTLS sessions use: the gateway's issued pair
	// while one is stored, else the configured pair.
	void SessionPsk(std::string& key, std::string& id) const;
	// Tests and benchmarks talk to responders on free ports; 0 is the standard port.
	int PortOverride = 0;
	CLOCK& Clock() const { return clock_; }

	// ---- Request engine ----
	void Start();
	void Stop();
	// SendRequest sends `msg` now when nothing is awaited, else queues it (`fromQueue`:
	// the caller is the queue itself, so a failed send leaves it there).
	bool SendRequest(const COAP_MSG& msg, REQUEST_TYPE type, int ctrlIndex, bool fromQueue = false);
	void RequestResources();
	void KeepAlive();
	void QueryStatus(int index);
	void Observe(int index);
	bool ObserveNext();
	void SetToken(DEVICE_CTRL& ctrl, COAP_MSG& msg);
	void Tick();
	// Ask the memory for what Tick reads, a few devices ahead of the per-second pass: first
	// the device's own fields, then (once those arrived) its controls.
	void PrefetchTick() const;
	void PrefetchCtrls() const;
	// A fresh message with the next id.
	COAP_MSG NewMsg(std::uint32_t code, std::string_view path, int format = 0);

	// ---- Receive path ----
	// Reads at most one datagram.
	void Poll();
	// Reads what the socket holds, at most `most` datagrams (so that one flooded socket
	// cannot starve the others); how many were read.
	int Drain(int most);
	// Receive decodes and handles one datagram; true when it was taken, false when it is no
	// CoAP message or was dropped (counted in DroppedCnt): an answer that does not match the
	// awaited request, a message for an observation we do not hold, or a notification older
	// than one already taken.
	bool Receive(std::string_view datagram, const std::string& sender);
	void OnMessage(const COAP_MSG& msg);
	bool Acknowledge(const COAP_MSG& msg);
	void SetResources(const COAP_MSG& msg);

	// ---- Gateway key registration ----
	// After a changed resource list: posts a new identity to the gateway's registration
	// resource once per run; true when the request was handed to the engine (the observe
	// chain then waits for the restart with the issued key).
	bool RegisterGateway();
	// The answer to the registration: keeps the issued key, saves the configuration and
	// restarts the session with the registered identity and key.
	void OnRegistration(const COAP_MSG& msg);
	// "Device#<ID>-<random>", the identity registered with a gateway.
	std::string MakeIdentity() const;

	// ---- Values ----
	void ParseValue(const COAP_MSG& msg, int index);
	void SetCtrlValue(const COAP_MSG& msg, const std::string& text, int index, std::optional<std::int64_t> time);

	// ---- Commands ----
	void SendCommand(const std::string& value, int index, int source, std::uint32_t duration, int format);
	void Query(const std::string& path, const std::string& query);
	// The pending restore of a control (for the device windows); false when none.
	bool HasRestore(int ctrlId) const;

private:
	struct RESTORE {
		int CtrlId = 0;
		std::int64_t DueMs = 0;
		std::string Value;
		int Source = 0;
		int Format = 0;
	};
	bool SendNow(const std::string& bytes);
	bool SendRequestId(const COAP_MSG& msg, REQUEST_TYPE type, int ctrlId, bool fromQueue);
	void Resend();
	void GiveUp();
	void OfferQueueHead();
	void DrainQueue();
	void PollNextCtrl();
	void HandleAnswer(const COAP_MSG& msg);
	void CancelRestore(int ctrlId);
	void RunRestores();
	bool FromDevice() const;
	// False for an answer that belongs to no request or observation the device holds: an
	// acknowledgement without the awaited id and token, or a message of the device's own
	// accord with a token we did not give out. Such a datagram is dropped unread.
	bool Awaited(const COAP_MSG& msg) const;
	// False for a notification older than the newest its observation took; true for it and
	// anything else. A fresh notification becomes its observation's newest.
	bool Fresh(const COAP_MSG& msg);
	// The last control whose observation token is `token`, -1 none.
	int CtrlOfToken(const std::string& token) const;
	// An empty message of `type` (acknowledgement or reset) with the id of `msg`, sent
	// without a log line.
	void SendEmpty(const COAP_MSG& msg, std::uint8_t type);
	// A record recs[k] named by IPSO ids: its value goes to control `index` when its
	// resource (and the object around it) fits the ids known or learned so far, which it
	// then teaches the control. True when the value was taken.
	bool ApplyIpsoRecord(const COAP_MSG& msg, const std::vector<COAP_RESOURCE>& recs, size_t k,
	                     const std::string& value, int index, int& objId, int& resId);
	void Reject(const COAP_MSG& msg);
	// One datagram off the socket, handled; false when nothing was waiting. `batch`: how
	// many the caller reads at most in a row (the socket may fetch them in one call).
	bool ReadOne(int batch = 1);
	// An answer to the registration request, whose payload (the issued key) is never logged.
	bool IsRegistrationAnswer(const COAP_MSG& msg) const;

	CLOCK& clock_;
	SOCK_ADDR peer_;       // where the awaited request went: only its answers count
	std::string regToken_; // token of the registration request, also after it was given up
	std::vector<RESTORE> restores_;
	bool openFailLogged_ = false; // the socket could not be made, and the log says so
};
