// Gateway key registration. Some gateways accept the security code printed on them only
// for registering a client identity: the client posts an identity of its own to the
// registration resource (a path ending in "/9063") and receives a key issued for it,
// which every later DTLS session uses (RFC 4279 pre-shared keys). The issued key is a
// secret: it is stored protected and never written to the event log.

#include "base/format.h"
#include "base/json_io.h"
#include "base/json_tree.h"
#include "base/shell.h"
#include "devices/device.h"
#include "security/crypto/random_state.h"

namespace {

// The registration resource: two path segments of ten characters in all, the second one
// "9063". Links are written with or without their leading "/", so that is not counted.
bool IsRegistrationPath(std::string_view path)
{
	while(!path.empty() && path.front() == '/')
		path.remove_prefix(1);
	return path.size() == 10 && path.substr(5) == "/9063";
}

// The issued key of a registration answer: a JSON object whose member "9091" is a string.
// Anything else (another JSON value, no such member, a member of another type, malformed
// text) yields nothing.
std::string IssuedKey(std::string_view payload)
{
	// Answers shorter than this cannot hold a usable key.
	constexpr size_t kMinAnswer = 16;
	if(payload.size() < kMinAnswer)
		return {};
	while(!payload.empty() && static_cast<unsigned char>(payload.front()) <= ' ')
		payload.remove_prefix(1);
	Json answer;
	if(!ParseJson(payload, answer) || !answer.is_object())
		return {};
	auto it = answer.find("9091");
	if(it == answer.end() || !it->is_string())
		return {};
	return it->get<std::string>();
}

} // namespace

std::string DEVICE::MakeIdentity() const
{
	return Format("Device#%04d-%04d", ID, static_cast<int>(RandomNext(RandomState) % 10000));
}

bool DEVICE::RegisterGateway()
{
	if(!Cfg.Tls || !RegPskKey.empty() || Cfg.PskKey.empty() || Cfg.PskId.empty() || RegAttempted)
		return false;
	const COAP_RESOURCE* reg = nullptr;
	for(size_t i = Resources.size(); i-- > 0 && !reg;)
		if(IsRegistrationPath(Resources[i].Path))
			reg = &Resources[i];
	if(!reg) {
		RegAttempted = true;
		return false;
	}
	RegPskId = MakeIdentity();
	COAP_MSG msg = NewMsg(kCoapPost, reg->Path);
	msg.Payload = DumpJson(Json{{"9090", RegPskId}}, -1);
	regToken_ = msg.Token;
	bool accepted = SendRequest(msg, kReqRegister, -1);
	if(accepted)
		RegAttempted = true;
	return accepted;
}

void DEVICE::OnRegistration(const COAP_MSG& msg)
{
	// An error answer was reported by the receive path already, with its hint.
	if(msg.Code < 200 || msg.Code >= 300)
		return;
	std::string key = IssuedKey(msg.Payload);
	if(key.empty())
		return;
	RegPskKey = std::move(key);
	RegPskKeyUnread.clear();
	SaveCfgSoon();
	// The new session uses the issued key; the resource list it asks for is taken afresh,
	// so the observe chain starts on it.
	Skt.Close();
	LinkText.clear();
	Start();
}

bool DEVICE::IsRegistrationAnswer(const COAP_MSG& msg) const
{
	return ReqType == kReqRegister || (!regToken_.empty() && msg.Token == regToken_);
}
