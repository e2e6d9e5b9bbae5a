// The sending half of a device's engine: start and stop, sending and queueing, the reply
// time-out with resends and give-up, keep-alives, round-robin status polling and observe
// registration (RFC 7641).

#include <cstring>
#include <random>

#include "base/format.h"
#include "base/shell.h"
#include "devices/device.h"

namespace {

std::uint8_t RandomByte()
{
	static std::mt19937 gen{std::random_device{}()};
	return static_cast<std::uint8_t>(gen() & 0xFF);
}

} // namespace

void DEVICE::Start()
{
	Started = true;
	Changed = false;
	if(Cfg.LoggingLevel >= 2)
		Log(GetName(), "Report", "Starting device communication");
	Skt.Datagram = true;
	Skt.NonBlocking = true;
	Skt.UseDtls(Cfg.Tls);
	if(Cfg.Tls)
		SessionPsk(Skt.PskKey, Skt.PskId);
	KeepAliveCountdown = Cfg.PollingPeriod;
	RequestResources();
}

void DEVICE::SessionPsk(std::string& key, std::string& id) const
{
	bool useReg = !RegPskKey.empty();
	key = useReg ? RegPskKey : Cfg.PskKey;
	id = useReg ? RegPskId : Cfg.PskId;
}

void DEVICE::Stop()
{
	Started = false;
	ReqType = kReqStopped;
	Log(GetName(), "Report", "Stopping");
	Skt.Close();
}

COAP_MSG DEVICE::NewMsg(std::uint32_t code, std::string_view path, int format)
{
	COAP_MSG msg;
	std::string p(path);
	msg.Init(kCoapCon, code, NextMsgId++, p.empty() ? nullptr : p.c_str(), format);
	// Every request carries a token, so that an answer sent separately (RFC 7252 section
	// 5.2.2) can be told from anything else the device sends.
	for(int i = 0; i < 4; i++)
		msg.Token += static_cast<char>(RandomByte());
	return msg;
}

bool DEVICE::SendNow(const std::string& bytes)
{
	bool sent = Skt.SendTo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &Cfg.IpAdr, DestPort(),
	                       Cfg.NetIfaceNum);
	// With DTLS the session knows its peer from its first attempt on, before anything can
	// be sent, and the handshake's answers must be recognised as the device's.
	if(sent || (Cfg.Tls && Skt.Addr.Len != 0))
		peer_ = Skt.Addr;
	return sent;
}

bool DEVICE::SendRequest(const COAP_MSG& msg, REQUEST_TYPE type, int ctrlIndex, bool fromQueue)
{
	int ctrlId =
	    ctrlIndex >= 0 && ctrlIndex < static_cast<int>(Ctrls.size()) ? Ctrls[static_cast<size_t>(ctrlIndex)].ID : 0;
	return SendRequestId(msg, type, ctrlId, fromQueue);
}

bool DEVICE::SendRequestId(const COAP_MSG& msg, REQUEST_TYPE type, int ctrlId, bool fromQueue)
{
	if(InFlightId == -1) {
		// The datagram is written straight into a buffer that requests keep reusing; once
		// sent it changes places with LastDatagram, whose buffer serves the next request.
		thread_local std::string bytes;
		if(CoapEncode(msg, bytes) == 0)
			return fromQueue; // cannot be encoded: never will be; the queue drops it
		if(SendNow(bytes)) {
			openFailLogged_ = false;
			if(Cfg.LoggingLevel >= 4)
				Log(GetName(), "Report", Format("Request \"%s\" on \"%s\"", msg.Payload, msg.UriPath));
			CurCtrl = ctrlId;
			ReqType = type;
			ReplyCountdown = Cfg.RespTimeout;
			RetriesLeft = Cfg.RetryCnt;
			Heard = false;
			InFlightId = msg.Id;
			InFlightToken = msg.Token;
			AwaitSeparate = false;
			LastDatagram.swap(bytes);
			LastHost = Cfg.IpAdr;
			KeepAliveCountdown = Cfg.PollingPeriod;
			SentCnt++;
			return true;
		}
		DrainPending = true;
		// Without a socket nothing goes out; the queue offers the request again every second.
		if(Skt.OpenError != 0 && !openFailLogged_) {
			openFailLogged_ = true;
			Log(GetName(), "Failure",
			    Format("Device %s socket could not be opened: %s", GetName(), std::strerror(Skt.OpenError)));
		}
	}
	if(fromQueue)
		return false;
	if(Queue.size() >= kMaxQueue) {
		Queue.erase(Queue.begin());
		if(!OverflowLogged) {
			Log(GetName(), "Alert", Format("Device %s ignored request", GetName()));
			OverflowLogged = true;
		}
	}
	Queue.push_back({type, ctrlId, msg});
	return true;
}

void DEVICE::OfferQueueHead()
{
	if(Queue.empty())
		return;
	DEVICE_REQUEST head = Queue.front();
	if(SendRequestId(head.Msg, head.Type, head.CtrlId, true)) {
		Queue.erase(Queue.begin());
		if(Queue.empty())
			OverflowLogged = false;
	}
}

void DEVICE::RequestResources()
{
	SendRequest(NewMsg(kCoapGet, ".well-known/core"), kReqResources, -1);
}

void DEVICE::KeepAlive()
{
	SendRequest(NewMsg(kCoapGet, ""), kReqKeepAlive, -1);
}

void DEVICE::SetToken(DEVICE_CTRL& ctrl, COAP_MSG& msg)
{
	std::string token;
	for(int shift : {16, 8, 0})
		token += static_cast<char>((ID >> shift) & 0xFF);
	for(int shift : {16, 8, 0})
		token += static_cast<char>((ctrl.ID >> shift) & 0xFF);
	token += static_cast<char>(RandomByte());
	token += static_cast<char>(RandomByte());
	msg.Token = token;
	ctrl.ObsToken = token;
	ctrl.ObsOrder.Reset();
}

void DEVICE::QueryStatus(int index)
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return;
	DEVICE_CTRL& ctrl = Ctrls[static_cast<size_t>(index)];
	ctrl.StatusCountdown = ctrl.Cfg.UpdatePeriod == -1 ? 65 : ctrl.Cfg.UpdatePeriod;
	if(Cfg.LoggingLevel >= 3)
		Log(GetName(), "Report",
		    Format("Request \"%s\"", GetName() + " - " + ctrl.GetName(Cfg.UseIpso) + " querying device status"));
	COAP_MSG msg = NewMsg(kCoapGet, ctrl.Cfg.Node, ctrl.ReqFormat);
	if(ctrl.Observable) {
		msg.SetObserve(0);
		SetToken(ctrl, msg);
	}
	SendRequest(msg, kReqStatus, index);
}

void DEVICE::Observe(int index)
{
	if(index < 0 || index >= static_cast<int>(Ctrls.size()))
		return;
	DEVICE_CTRL& ctrl = Ctrls[static_cast<size_t>(index)];
	if(Cfg.LoggingLevel >= 3)
		Log(GetName(), "Report",
		    Format("Request \"%s\"",
		           GetName() + " - " + ctrl.GetName(Cfg.UseIpso) + " registering for automatic updates"));
	COAP_MSG msg = NewMsg(kCoapGet, ctrl.Cfg.Node, ctrl.ReqFormat);
	msg.SetObserve(0);
	SetToken(ctrl, msg);
	SendRequest(msg, kReqObserve, index);
}

bool DEVICE::ObserveNext()
{
	for(size_t i = Ctrls.size(); i-- > 0;) {
		DEVICE_CTRL& ctrl = Ctrls[i];
		if(ctrl.Cfg.UpdatePeriod == -1 && !ctrl.ObserveOn) {
			ctrl.ObserveOn = true;
			Observe(static_cast<int>(i));
			return true;
		}
	}
	return false;
}

void DEVICE::Resend()
{
	ReplyCountdown = Cfg.RespTimeout;
	Heard = false;
	bool sent = Skt.SendTo(reinterpret_cast<const std::uint8_t*>(LastDatagram.data()), LastDatagram.size(), &LastHost,
	                       DestPort(), Cfg.NetIfaceNum);
	if(sent)
		peer_ = Skt.Addr;
	ResentCnt++;
}

void DEVICE::GiveUp()
{
	InFlightId = -1;
	AwaitSeparate = false;
	if(Heard) {
		if(Cfg.LoggingLevel >= 2)
			Log(GetName(), "Alert", Format("Device %s ignored request", GetName()));
	}
	else if(!Offline) {
		Offline = true;
		Skt.Close();
		Changed = true;
		Log(GetName(), "Alert",
		    Format(RecvCnt > 0 ? "Device %s has stopped responding" : "Device %s has not responded at all", GetName()));
		DeviceUpdated(*this, 0);
	}
	OfferQueueHead();
}

void DEVICE::DrainQueue()
{
	if(!DrainPending)
		return;
	if(Queue.empty())
		DrainPending = false;
	else {
		OfferQueueHead();
		if(Queue.empty())
			DrainPending = OverflowLogged = false;
	}
}

void DEVICE::PollNextCtrl()
{
	int n = static_cast<int>(Ctrls.size());
	int start = CurCtrlIndex() + 1;
	for(int i = 0; i < n; i++) {
		int index = (start + i) % n;
		DEVICE_CTRL& ctrl = Ctrls[static_cast<size_t>(index)];
		CurCtrl = ctrl.ID;
		if(ctrl.StatusCountdown > 0 && --ctrl.StatusCountdown == 0) {
			QueryStatus(index);
			return;
		}
	}
}

void DEVICE::PrefetchTick() const
{
	__builtin_prefetch(&ReqType);
	__builtin_prefetch(&KeepAliveCountdown);
	__builtin_prefetch(&Cfg.Tls);
	__builtin_prefetch(&restores_);
}

void DEVICE::PrefetchCtrls() const
{
	for(const DEVICE_CTRL& c : Ctrls)
		__builtin_prefetch(&c.StatusCountdown, 1);
}

void DEVICE::Tick()
{
	if(!restores_.empty())
		RunRestores();
	// A handshake whose flight was lost resends it (RFC 6347 section 4.2.4); one that gives
	// up is dropped, and the next send starts a new one. The request that waited for it never
	// went out, so no reply countdown can notice the silence: a device that never answered
	// its handshake has stopped responding as surely as one that ignores its requests.
	if(Cfg.Tls && Skt.TickSessions() > 0 && InFlightId == -1) {
		Heard = false;
		GiveUp();
	}

	if(ReplyCountdown > 0 && --ReplyCountdown == 0 && InFlightId != -1) {
		if(AwaitSeparate)
			GiveUp(); // acknowledged, but the separate answer never came: no resend helps
		else if(RetriesLeft == 0)
			Resend();
		else if(RetriesLeft > 1) {
			RetriesLeft--;
			Resend();
		}
		else {
			RetriesLeft = 0;
			GiveUp();
		}
	}

	// A send that failed (handshake under way, name being looked up) left its request at
	// the head of the queue: offer it again, once a second.
	DrainQueue();

	if(ReqType == kReqIdle && !Ctrls.empty())
		PollNextCtrl();

	// A stopped device sends nothing of its own accord.
	if(Started && KeepAliveCountdown > 0 && --KeepAliveCountdown == 0) {
		if(InFlightId == -1) {
			KeepAlive();
			KeepAliveCountdown = Cfg.PollingPeriod;
		}
		else
			KeepAliveCountdown = 1;
	}
}
