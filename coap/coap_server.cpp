/*
 * Serves a list of resources over CoAP and keeps the endpoints that observe them. Open makes the
 * sockets, Poll reads datagrams from them, and OnDatagram decodes each one for Handle, which
 * answers, registers observers or sets values. Setting a value sends no notification itself: it
 * shortens the countdown of the observers concerned, and the next Tick sends it. Observers point
 * at sockets owned by the server, so Close drops both together.
 */
#include "coap/coap_server.h"

#include <charconv>

#include "coap/coap_msg.h"
#include "coap/number_text.h"
#include "net/skt.h"

namespace {

// A double as a default-formatted output stream writes it: six significant digits.
std::string ValueText(double value)
{
	// Six digits need at most 13 characters, as in "-1.23457e-308", so the buffer always suffices
	// and no error is checked. 1234567 is written as "1.23457e+06".
	char buf[32];
	const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
	return std::string(buf, end.ptr);
}

// The value of a request without content format: "on", "close" and "active" stand for 1.
std::string PlainValue(const std::string& text)
{
	// Other words pass unchanged; the caller scans them as numbers, so "off" ends up as 0.
	if(text == "on" || text == "close" || text == "active")
		return "1";
	return text;
}

} // namespace

// The sockets that serve one local address. Each triple is allocated on its own, so its sockets
// keep their addresses while the list grows, which the observers' Socket pointers rely on.
struct COAP_SERVER::TRIPLE {
	SKT udp;
	SKT dtls;
	SKT multicast;
};

// Constructor and destructor are defined here because destroying the list of triples needs the
// complete TRIPLE type.
COAP_SERVER::COAP_SERVER() = default;

COAP_SERVER::~COAP_SERVER()
{
	Close();
}

void COAP_SERVER::AddResource(const std::string& rt, const std::string& path, const std::string& iface,
                              const std::string& unit, const std::string& value, double threshold, bool observable)
{
	SERVER_RESOURCE resource;
	resource.Name = rt;
	resource.Path = path;
	resource.Interface = iface;
	resource.Unit = unit;
	resource.Value = value;
	resource.Observable = observable;
	resource.Threshold = threshold;
	Resources.push_back(std::move(resource));
}

void COAP_SERVER::AddResource(const std::string& rt, const std::string& path, const std::string& iface,
                              const std::string& unit, double value, double threshold, bool observable)
{
	// The number is kept as text of six significant digits, so a more precise value is rounded on
	// entry.
	AddResource(rt, path, iface, unit, ValueText(value), threshold, observable);
}

void COAP_SERVER::OpenTriple(const std::string& address, int adapterNumber)
{
	auto triple = std::make_unique<TRIPLE>();
	// A colon occurs in every IPv6 address text and in no dotted IPv4 one.
	const bool ipv6 = address.find(':') != std::string::npos;
	// Only the plain UDP socket decides whether the address is served. The other two may fail to
	// open; Poll then skips them by their negative Handle.
	if(!triple->udp.Open(kCoapPort, false, ipv6, &address, adapterNumber))
		return;
	// No key is configured for the server, so its DTLS socket takes no sessions: a peer it
	// cannot authenticate is never served.
	triple->dtls.UseDtls(true);
	triple->dtls.AcceptSessions = false;
	(void)triple->dtls.Open(kCoapsPort, false, ipv6, &address, adapterNumber);
	(void)triple->multicast.JoinGroup(kCoapPort, ipv6 ? "ff02::158" : "224.0.1.187", address, adapterNumber, true,
	                                  false);
	sockets_.push_back(std::move(triple));
}

bool COAP_SERVER::Open()
{
	// Opening again starts afresh: earlier registrations are lost, since their sockets go away.
	Close();
	// A configured IPv4 address replaces the adapter search altogether.
	if(!Ip4Address.empty()) {
		OpenTriple(Ip4Address, Ip4Iface);
		if(!Ip6Address.empty())
			OpenTriple(Ip6Address, Ip6Iface);
		return IsOpen();
	}
	std::vector<NET_ADAPTER> adapters;
	if(Adapters)
		Adapters(adapters);
	else
		GetNetAdapters(adapters);
	for(const NET_ADAPTER& adapter : adapters) {
		if(adapter.NoMulticast || adapter.Loopback)
			continue;
		for(const NET_ADDRESS& address : adapter.Addresses)
			OpenTriple(address.Text, adapter.Number);
	}
	return IsOpen();
}

void COAP_SERVER::Close()
{
	Observers.clear();
	sockets_.clear();
}

void COAP_SERVER::Poll()
{
	std::uint8_t buf[16384];
	for(const auto& triple : sockets_) {
		for(SKT* socket : {&triple->udp, &triple->dtls, &triple->multicast}) {
			if(socket->Handle < 0)
				continue;
			std::string sender;
			const int got = socket->Recv(buf, sizeof buf, &sender);
			if(got > 0)
				(void)OnDatagram(buf, static_cast<std::size_t>(got), sender, *socket);
		}
	}
}

bool COAP_SERVER::OnDatagram(const std::uint8_t* data, std::size_t length, const std::string&, SKT& socket)
{
	COAP_MSG m;
	if(CoapDecode(m, data, length) == 0)
		return false;
	Handle(m, socket);
	return true;
}

int COAP_SERVER::FindResource(const std::string& path) const
{
	// The search runs backwards, so when two resources share a path, the one added last is found.
	for(int i = static_cast<int>(Resources.size()) - 1; i >= 0; --i)
		if(Resources[i].Path == path)
			return i;
	return -1;
}

COAP_MSG COAP_SERVER::Response(const COAP_MSG& m, std::uint32_t code)
{
	COAP_MSG answer;
	// Message ids have 16 bits, so the mask wraps 65536 to 0 while NextId itself counts on.
	if(m.Type == kCoapCon)
		answer.Init(kCoapAck, code, m.Id);
	else
		answer.Init(kCoapNon, code, NextId++ & 0xFFFF);
	answer.Token = m.Token;
	return answer;
}

bool COAP_SERVER::Observe(const COAP_MSG& m, const std::string& path, SKT& socket)
{
	const std::string address = socket.Addr.Text();
	const int port = socket.Addr.Port();
	// RFC 7641 section 4.1: one entry per endpoint and resource; a new registration
	// replaces the old one, a deregistration (Observe 1) removes it.
	for(auto it = Observers.begin(); it != Observers.end(); ++it) {
		if(it->Path == path && it->Address == address && it->Port == port) {
			Observers.erase(it);
			break;
		}
	}
	// The old entry is already gone here, so an endpoint can renew its registration even when the
	// list was full: 16 entries drop to 15 and return to 16.
	if(m.Observe != 0 || Observers.size() >= kMaxObservers)
		return false;
	SERVER_OBSERVER observer;
	observer.Path = path;
	observer.Address = address;
	observer.Port = port;
	observer.Token = m.Token;
	observer.RequestId = m.Id;
	observer.Countdown = kNotifySecs;
	// The path must name an existing resource, which Handle has checked. The GET's answer carries
	// this value, so it counts as already notified and the countdown starts in full.
	observer.LastValue = ScanDouble(Resources[FindResource(path)].Value);
	observer.Socket = &socket;
	Observers.push_back(std::move(observer));
	return true;
}

void COAP_SERVER::Handle(const COAP_MSG& m, SKT& socket)
{
	if(m.Type == kCoapRst) {
		// RFC 7641 section 3.6: a Reset to a notification ends that observation.
		for(auto it = Observers.begin(); it != Observers.end(); ++it) {
			// Only the id of the latest notification is kept, so a Reset to an earlier one finds
			// no match. The initial -1 equals no id that Notify assigns.
			if(it->LastNotifyId == m.Id && it->Address == socket.Addr.Text() && it->Port == socket.Addr.Port()) {
				Observers.erase(it);
				break;
			}
		}
		return;
	}
	if(m.Type != kCoapCon && m.Type != kCoapNon)
		return;

	if(m.UriPath == "/.well-known/core") {
		COAP_MSG answer = Response(m, 205);
		answer.Format = kFmtLinkFormat;
		answer.Payload = LinkFormat();
		(void)Send(answer, &socket);
		return;
	}

	const std::string path = m.UriPath.str();
	const int index = FindResource(path);
	if(index >= 0 && m.Code == kCoapGet) {
		COAP_MSG answer = Response(m, 205);
		// The Observe option in the answer tells the client that it is registered. A
		// deregistration or a full list therefore gets the plain value without it.
		if(m.HasObserve && Observe(m, path, socket))
			answer.SetObserve(sequence_++ & 0xFFFFFF);
		answer.SetMaxAge(kNotifySecs);
		answer.Payload = Resources[index].Value;
		(void)Send(answer, &socket);
		return;
	}

	if(index >= 0 && !m.Payload.empty()) {
		std::vector<std::string> values;
		// Format 0 must not go through the parser, which would put the text in Interface and leave
		// Value empty.
		if(m.Format != 0) {
			std::vector<COAP_RESOURCE> parsed;
			CoapParsePayload(m, parsed);
			for(const COAP_RESOURCE& entry : parsed)
				values.push_back(entry.Value);
		}
		else
			values.push_back(PlainValue(m.Payload));
		if(!values.empty()) {
			// Values are applied in payload order, so the last one stands. Entries without a value
			// are skipped, but the request is still answered with the current value.
			for(const std::string& value : values)
				if(!value.empty())
					SetValue(index, ScanDouble(value));
			COAP_MSG answer = Response(m, 205);
			answer.Payload = Resources[index].Value;
			(void)Send(answer, &socket);
			return;
		}
	}

	// A confirmable message that no case above took, such as one for an unknown path, is still
	// acknowledged, or its sender would repeat it.
	if(m.Type == kCoapCon) {
		COAP_MSG answer;
		answer.Init(kCoapAck, 205, m.Id);
		(void)Send(answer, &socket);
	}
}

void COAP_SERVER::MarkChanged(const SERVER_RESOURCE& resource, double value)
{
	// Every observer of the resource whose last notified value lies the threshold or more
	// away hears of the change at the next tick.
	for(SERVER_OBSERVER& observer : Observers) {
		// The distance is measured from what this observer last heard, so small steps add up. With
		// threshold 0.5 and 20 last notified, 20.3 waits but 20.6 is due.
		const double change = value > observer.LastValue ? value - observer.LastValue : observer.LastValue - value;
		if(observer.Path == resource.Path && change >= resource.Threshold)
			observer.Countdown = 1;
	}
}

void COAP_SERVER::SetValue(int index, double value)
{
	if(index < 0 || index >= static_cast<int>(Resources.size()))
		return;
	SERVER_RESOURCE& resource = Resources[index];
	// Compared as numbers, so setting 21 leaves a stored "21.0" as it is.
	if(value == ScanDouble(resource.Value))
		return;
	MarkChanged(resource, value);
	resource.Value = ValueText(value);
}

void COAP_SERVER::SetValue(int index, const std::string& value)
{
	if(index < 0 || index >= static_cast<int>(Resources.size()))
		return;
	SERVER_RESOURCE& resource = Resources[index];
	// Compared as text, unlike the numeric overload. Words scan as 0, so a change from one word to
	// another has distance 0 and is notified early only with a threshold of 0 or less.
	if(value == resource.Value)
		return;
	MarkChanged(resource, ScanDouble(value));
	resource.Value = value;
}

void COAP_SERVER::Notify(SERVER_OBSERVER& observer)
{
	const int index = FindResource(observer.Path);
	if(index < 0 || !observer.Socket)
		return;
	COAP_MSG note;
	note.Init(kCoapNon, 205, NextId++ & 0xFFFF);
	// Without a token the observer could not match the notification to its request, so the path is
	// sent instead.
	if(observer.Token.empty())
		note.UriPath = observer.Path;
	else
		note.Token = observer.Token;
	// All observers share one counter, so each sees rising numbers with gaps. The mask keeps them
	// in the option's 24 bits, where 16777215 is followed by 0.
	note.SetObserve(sequence_++ & 0xFFFFFF);
	note.SetMaxAge(kNotifySecs);
	note.Payload = Resources[index].Value;
	// Handle needs this id to recognise a Reset, and MarkChanged measures from the value stored
	// next.
	observer.LastNotifyId = note.Id;
	observer.LastValue = ScanDouble(note.Payload);
	const std::string wire = CoapEncode(note);
	// RFC 7641 section 4.2: notifications go to the endpoint that registered.
	(void)observer.Socket->SendTo(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size(), &observer.Address,
	                              observer.Port, 0);
}

void COAP_SERVER::Tick()
{
	for(SERVER_OBSERVER& observer : Observers) {
		// A countdown of 20 fires on the twentieth tick, and one set to 1 by MarkChanged on the
		// next. Either way the full interval starts again.
		if(--observer.Countdown > 0)
			continue;
		observer.Countdown = kNotifySecs;
		Notify(observer);
	}
}

bool COAP_SERVER::Send(const COAP_MSG& msg, SKT* socket)
{
	if(!socket)
		return false;
	const std::string wire = CoapEncode(msg);
	return socket->Send(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size());
}

std::string COAP_SERVER::LinkFormat() const
{
	std::string out;
	for(const SERVER_RESOURCE& resource : Resources) {
		if(!out.empty())
			out += ',';
		// Every link carries "obs", in line with Handle, which registers observers without looking
		// at Observable.
		out += '<' + resource.Path + ">;rt=\"" + resource.Name + "\";if=\"" + resource.Interface + "\";obs";
	}
	return out;
}
