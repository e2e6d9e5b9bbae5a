// The receiving half of a device's engine: reading the socket, decoding, reporting error
// answers, matching answers to the awaited request (also when sent separately, RFC 7252
// section 5.2.2), Block2 transfers (RFC 7959), notifications of observed controls
// (RFC 7641) and the resource list.

#include <algorithm>

#include "base/format.h"
#include "base/shell.h"
#include "devices/device.h"
#include "coap/ipso_name.h"

namespace {

bool IsErrorCode(std::uint32_t code)
{
	return code >= 400 && code <= 599;
}

// Node texts are written with or without their leading "/"; the decoded Uri-Path has none.
std::string_view PathOf(std::string_view node)
{
	while(!node.empty() && node.front() == '/')
		node.remove_prefix(1);
	return node;
}

} // namespace

bool DEVICE::FromDevice() const
{
	// Before anything was sent there is no device address to compare with.
	return peer_.Len == 0 || Skt.Addr.SameAs(peer_);
}

void DEVICE::Poll()
{
	(void)ReadOne();
}

int DEVICE::Drain(int most)
{
	// The datagrams are taken from the kernel in batches of what is left of `most`, and each
	// is checked and handled on its own; once the socket is known to be empty, no further
	// system call asks again.
	int n = 0;
	while(n < most && ReadOne(most - n)) {
		n++;
		if(Skt.Drained)
			break;
	}
	return n;
}

bool DEVICE::ReadOne(int batch)
{
	if(Skt.Handle < 0)
		return false;
	if(Skt.RecvBackoff > 0) {
		Skt.RecvBackoff--;
		return false;
	}
	std::uint8_t buf[kRecvBufSize];
	std::string sender;
	int n = Skt.Recv(buf, sizeof buf, &sender, batch);
	// The requests that waited for the handshake go out now, not at the next tick.
	if(Skt.SessionReady)
		DrainQueue();
	if(n < 1) {
		// RFC 4279 unknown_psk_identity (115): the gateway no longer knows the identity it
		// issued. Only the device itself can say so. The issued key is dropped and sessions
		// go back to the configured key; no new registration follows in this run, the next
		// run registers afresh. Without an issued key there is nothing to drop, and
		// restarting would only repeat the refused handshake.
		if(n < 0 && Cfg.Tls && Skt.LastAlert == 115 && FromDevice() && !RegPskKey.empty()) {
			Log(GetName(), "Alert", Format("Device %s session encryption key expired", GetName()));
			RegPskKey.clear();
			RegPskKeyUnread.clear();
			RegPskId.clear();
			SaveCfgSoon();
			Skt.Close();
			Start();
		}
		return false;
	}
	// Only the address and port the requests go to speak for the device; anything else on
	// this socket is someone else's datagram.
	if(!FromDevice()) {
		DroppedCnt++;
		return true;
	}
	Receive(std::string_view(reinterpret_cast<const char*>(buf), static_cast<size_t>(n)), sender);
	RecvCnt++;
	return true;
}

bool DEVICE::Receive(std::string_view datagram, const std::string& sender)
{
	COAP_MSG msg;
	if(!CoapDecode(msg, datagram))
		return false;
	if(!Awaited(msg)) {
		// Dropped before anything is logged or changed: a flood of them costs no log line.
		// RFC 7252 section 4.2: a confirmable message we cannot process is rejected with a
		// Reset; for a notification it also ends the observation at the device (RFC 7641
		// section 3.6).
		DroppedCnt++;
		if(msg.Type == kCoapCon)
			SendEmpty(msg, kCoapRst);
		return false;
	}
	if(!Fresh(msg)) {
		// An older notification than one already taken, late or replayed: its value is out
		// of date. A confirmable one is still acknowledged, so that the device stops
		// resending it and keeps the observation (RFC 7641 section 4.5).
		DroppedCnt++;
		if(msg.Type == kCoapCon)
			SendEmpty(msg, kCoapAck);
		return false;
	}
	if(Cfg.LoggingLevel >= 4)
		Log(sender, Format("Rx %d payload:", static_cast<int>(datagram.size())),
		    IsRegistrationAnswer(msg) ? std::string() : Format("%s", msg.Payload));
	if(IsErrorCode(msg.Code) && static_cast<int>(msg.Code) != LastRespCode) {
		Log(GetName(), "Alert", Format("Device received error response %s", CoapCodeName(msg)));
		int index = CurCtrlIndex();
		std::string ctrlName = index >= 0 ? Ctrls[static_cast<size_t>(index)].GetName(Cfg.UseIpso) : std::string();
		if(ReqType == kReqCommand && index >= 0 && Ctrls[static_cast<size_t>(index)].Cfg.Type == 0)
			Log(GetName(), "Notice", Format("Try setting device %s control %s Type", GetName(), ctrlName));
		else if(ReqType == kReqObserve && index >= 0)
			Log(GetName(), "Notice", Format("Try setting device %s control %s Update Period", GetName(), ctrlName));
		else if(ReqType == kReqRegister && msg.Code == 401)
			Log(GetName(), "Notice", Format("Try setting device %s Register API option", GetName()));
	}
	LastRespCode = static_cast<int>(msg.Code);
	OnMessage(msg);
	if(Offline) {
		Offline = false;
		Log(GetName(), "Notify", "Device is responding again");
		DeviceUpdated(*this, 0);
		RequestResources();
	}
	return true;
}

bool DEVICE::Awaited(const COAP_MSG& msg) const
{
	if(msg.Type == kCoapAck) {
		// RFC 7252 section 5.3.2: an answer belongs to the awaited request when it carries
		// its message id and, unless it is the empty acknowledgement that announces a
		// separate answer, its token as well. Anyone who can send from the device's address
		// could otherwise have a guessed id taken as the answer.
		return InFlightId != -1 && msg.Id == InFlightId && (msg.Code == 0 || msg.Token == InFlightToken);
	}
	// A request from the device is matched by its path, a reset changes nothing.
	if((msg.Type != kCoapCon && msg.Type != kCoapNon) || msg.Code < 200)
		return true;
	// RFC 7641 section 3.2: a notification belongs to the observation whose token it
	// carries. An answer without a token, or with one of an observation that was replaced
	// or refused, belongs to nothing we asked for.
	if(msg.Token.empty())
		return false;
	if(InFlightId != -1 && msg.Token == InFlightToken)
		return true; // the awaited answer, sent separately
	return CtrlOfToken(msg.Token) >= 0;
}

bool DEVICE::Fresh(const COAP_MSG& msg)
{
	if((msg.Type != kCoapCon && msg.Type != kCoapNon) || msg.Code < 200 || !msg.HasObserve || msg.Token.empty())
		return true;
	// The answer to the awaited request, sent separately, is taken like one that came with
	// the acknowledgement; HandleAnswer notes its number.
	if(InFlightId != -1 && msg.Token == InFlightToken)
		return true;
	int index = CtrlOfToken(msg.Token);
	return index < 0 || Ctrls[static_cast<size_t>(index)].ObsOrder.Take(msg.Observe, clock_.MonotonicMs());
}

int DEVICE::CtrlOfToken(const std::string& token) const
{
	for(size_t i = Ctrls.size(); i-- > 0;)
		if(Ctrls[i].ObsToken == token)
			return static_cast<int>(i);
	return -1;
}

void DEVICE::SendEmpty(const COAP_MSG& msg, std::uint8_t type)
{
	COAP_MSG answer;
	answer.Init(type, 0, msg.Id);
	std::string bytes = CoapEncode(answer);
	(void)Skt.Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

bool DEVICE::Acknowledge(const COAP_MSG& msg)
{
	std::string bytes = CoapEncode(msg);
	if(bytes.empty() || !Skt.Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
		return false;
	if(Cfg.LoggingLevel >= 4)
		Log(GetName(), "Report", Format("Acknowledge response \"%s\"", msg.Payload));
	KeepAliveCountdown = Cfg.PollingPeriod;
	return true;
}

void DEVICE::OnMessage(const COAP_MSG& msg)
{
	Heard = true;
	if(msg.Type == kCoapCon || msg.Type == kCoapNon) {
		// The answer to the awaited request, sent on its own after an empty acknowledgement
		// (or with the acknowledgement lost): it carries the request's token.
		bool separate = InFlightId != -1 && !InFlightToken.empty() && msg.Token == InFlightToken && msg.Code >= 200;
		COAP_MSG ack;
		ack.Init(kCoapAck, 0, msg.Id);
		if(separate) {
			if(msg.Type == kCoapCon)
				Acknowledge(ack);
			HandleAnswer(msg);
			return;
		}
		int index = -1;
		if(!msg.Token.empty())
			index = CtrlOfToken(msg.Token);
		else
			for(size_t i = Ctrls.size(); i-- > 0 && index < 0;)
				if(PathOf(Ctrls[i].Cfg.Node) == PathOf(msg.UriPath))
					index = static_cast<int>(i);
		if(index >= 0) {
			if(Cfg.LoggingLevel >= 4)
				Log(Format("%s [%s]", Cfg.Name, Cfg.IpAdr), "Report", Format("Resource updated - %s", msg.Payload));
			ParseValue(msg, index);
			// RFC 7641 section 4.2: a confirmable notification is acknowledged with an
			// empty ACK, otherwise the device resends it and finally drops the observer.
			if(msg.Type == kCoapNon || Acknowledge(ack))
				return;
		}
		if(msg.Type == kCoapCon)
			SendEmpty(msg, kCoapRst);
		return;
	}
	if(msg.Type != kCoapAck || InFlightId == -1 || msg.Id != InFlightId)
		return;
	if(msg.Code == 0) {
		// An empty acknowledgement: the device has the request and answers later on its
		// own. Resending would only repeat the request.
		AwaitSeparate = true;
		ReplyCountdown = std::max(Cfg.RespTimeout, kSeparateWait);
		RetriesLeft = 1;
		return;
	}
	HandleAnswer(msg);
}

void DEVICE::HandleAnswer(const COAP_MSG& msg)
{
	ReplyCountdown = 0;
	RetriesLeft = 0;
	AwaitSeparate = false;
	REQUEST_TYPE type = ReqType;
	int ctrlId = CurCtrl;
	const COAP_BLOCK& b = msg.Block2;
	// Blocks must arrive in order and the whole body stays bounded; a transfer that breaks
	// either rule is abandoned.
	if(b.Has && b.Offset == 0)
		Block2Buf.clear();
	bool blockOk = !b.Has || (b.Offset == Block2Buf.size() && Block2Buf.size() + msg.Payload.size() <= kMaxBlock2);
	if(!blockOk) {
		Block2Buf.clear();
		ReqType = kReqIdle;
	}
	else if(b.Has && b.More && b.Size > 0) {
		Block2Buf += msg.Payload;
		COAP_MSG awaited;
		(void)CoapDecode(awaited, LastDatagram);
		COAP_MSG next = NewMsg(kCoapGet, awaited.UriPath, awaited.Format);
		next.UriQuery = awaited.UriQuery;
		next.SetBlock2(b.Offset + b.Size, b.Size, false);
		SendRequestId(next, type, ctrlId, false);
	}
	else {
		COAP_MSG whole = msg;
		if(!Block2Buf.empty()) {
			whole.Payload = Block2Buf + msg.Payload;
			Block2Buf.clear();
		}
		ReqType = kReqIdle;
		int index = CtrlIndexOf(ctrlId);
		// The answer to a registration is its observation's first notification (RFC 7641
		// section 3.4): the notifications after it must be newer. An answer overtaken by a
		// newer notification is still the answer, but does not become the newest.
		if(index >= 0 && whole.HasObserve && !msg.Token.empty() &&
		   msg.Token == Ctrls[static_cast<size_t>(index)].ObsToken)
			(void)Ctrls[static_cast<size_t>(index)].ObsOrder.Take(whole.Observe, clock_.MonotonicMs());
		switch(type) {
		case kReqResources:
			if(whole.Payload != LinkText) {
				SetResources(whole);
				if(!RegisterGateway())
					ObserveNext();
			}
			break;
		case kReqStatus:
		case kReqCommand: ParseValue(whole, index); break;
		case kReqObserve:
			if(IsErrorCode(whole.Code) && index >= 0) {
				// The device keeps no observation: its token is no longer ours either.
				Ctrls[static_cast<size_t>(index)].ObsToken.clear();
				Ctrls[static_cast<size_t>(index)].ObserveRefused = true;
				Ctrls[static_cast<size_t>(index)].StatusCountdown = 1;
			}
			ObserveNext();
			break;
		case kReqQuery:
			if(OnQueryResult)
				OnQueryResult(Cfg.UseIpso ? ReplaceIpsoIds(whole.Payload) : whole.Payload);
			break;
		case kReqRegister: OnRegistration(whole); break;
		default: break;
		}
	}
	InFlightId = -1;
	OfferQueueHead();
}

void DEVICE::SetResources(const COAP_MSG& msg)
{
	LinkText = msg.Payload;
	CoapParsePayload(msg, Resources, clock_);
	for(const COAP_RESOURCE& r : Resources)
		for(size_t i = Ctrls.size(); i-- > 0;)
			if(Ctrls[i].Cfg.Node == r.Path) {
				Ctrls[i].ReqFormat = r.ContentFormat;
				break;
			}
}
