// Real datagrams between our codec and libcoap's example peers (Debian's libcoap3-bin),
// on the loopback only: coap-server-notls answers our requests, and what coap-client-notls
// sends is captured on a local socket and decoded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "coap/coap_msg.h"
#include "coap/coap_payload.h"
#include "tests/support/coap_peer.h"
#include "tests/support/peer_process.h"

namespace {

// A UDP socket on 127.0.0.1 for this test only.
class UDP_PEER {
public:
	// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. If the
	// socket or the bind fails, nothing is thrown and port_ stays 0.
	UDP_PEER()
	{
		fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in a = Loopback(0);
		if(fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
			socklen_t len = sizeof a;
			getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
			port_ = ntohs(a.sin_port);
		}
	}
	~UDP_PEER()
	{
		if(fd_ >= 0)
			close(fd_);
	}
	UDP_PEER(const UDP_PEER&) = delete;
	UDP_PEER& operator=(const UDP_PEER&) = delete;

	int Port() const { return port_; }

	bool SendTo(int port, const std::string& datagram) const
	{
		sockaddr_in a = Loopback(port);
		// A datagram goes out whole or not at all, so a short count or -1 counts as failure.
		return sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
		       static_cast<ssize_t>(datagram.size());
	}

	// The next datagram within `ms` milliseconds, with its sender's port.
	std::optional<std::string> Receive(int ms, int* fromPort = nullptr) const
	{
		pollfd p{fd_, POLLIN, 0};
		// poll gives 0 on a timeout and -1 on an error; both end as nullopt, so the caller can't
		// tell them apart.
		if(poll(&p, 1, ms) != 1)
			return std::nullopt;
		// An IPv4 UDP payload is at most 65507 bytes, so this buffer cannot cut a datagram short.
		char buf[65536];
		sockaddr_in from{};
		socklen_t len = sizeof from;
		ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
		if(n < 0)
			return std::nullopt;
		if(fromPort)
			*fromPort = ntohs(from.sin_port);
		// Zero bytes is a valid datagram and comes back as an empty string, distinct from nullopt.
		return std::string(buf, static_cast<size_t>(n));
	}

	static sockaddr_in Loopback(int port)
	{
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_port = htons(static_cast<std::uint16_t>(port));
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		return a;
	}

private:
	int fd_ = -1;
	int port_ = 0;
};

class CoapServer : public ::testing::Test {
protected:
	void SetUp() override
	{
		// A fatal failure here keeps gtest from running the test body, so Exchange is not called
		// without a server.
		ASSERT_TRUE(server_.Running()) << server_.Failure();
		port_ = server_.Port();
	}

	// One confirmable request and the answer that matches its id.
	COAP_MSG Exchange(COAP_MSG request)
	{
		request.Id = ++id_;
		// The token is 0x5a and the low byte of the id, so the first exchange (id 0x4101) sends 5a
		// 01.
		request.Token = std::string("\x5a") + static_cast<char>(id_);
		std::string wire = CoapEncode(request);
		EXPECT_FALSE(wire.empty());
		COAP_MSG answer;
		// Each attempt sends the same bytes with the same id, as a CoAP retransmission does. It
		// ends after two seconds without a datagram; anything that arrives restarts that wait.
		for(int attempt = 0; attempt < 3; attempt++) {
			EXPECT_TRUE(client_.SendTo(port_, wire));
			while(auto datagram = client_.Receive(2000)) {
				COAP_MSG m;
				if(CoapDecode(m, *datagram) == 0) {
					ADD_FAILURE() << "undecodable datagram from coap-server";
					continue;
				}
				// Only an ACK with this id ends the exchange. A late answer to an earlier request
				// is read and dropped, and so is a response sent apart from its ACK.
				if(m.Type == kCoapAck && m.Id == request.Id) {
					EXPECT_EQ(m.Token, request.Token);
					return m;
				}
			}
		}
		ADD_FAILURE() << "no answer to " << request.UriPath;
		return answer;
	}

	UDP_PEER client_;
	int port_ = 0;
	int id_ = 0x4100;
	COAP_PEER server_;
};

TEST_F(CoapServer, WellKnownCoreLinkFormat)
{
	COAP_MSG get;
	get.Init(kCoapCon, kCoapGet, 0, ".well-known/core");
	COAP_MSG answer = Exchange(get);
	EXPECT_STREQ(CoapCodeName(answer), "2.05 Content");
	EXPECT_EQ(answer.Format, kFmtLinkFormat);
	std::vector<COAP_RESOURCE> links;
	CoapParsePayload(answer, links);
	bool time = false, data = false;
	for(const COAP_RESOURCE& r : links) {
		if(r.Path == "/time") {
			time = true;
			EXPECT_TRUE(r.Observable);
			EXPECT_EQ(r.Interface, "clock");
			EXPECT_EQ(r.Name, "ticks");
		}
		data |= r.Path == "/example_data";
	}
	EXPECT_TRUE(time && data) << answer.Payload;
}

TEST_F(CoapServer, TimeWithObserveAndMissingResource)
{
	COAP_MSG get;
	get.Init(kCoapCon, kCoapGet, 0, "/time");
	get.SetObserve(0);
	COAP_MSG answer = Exchange(get);
	EXPECT_EQ(answer.Code, 205u);
	EXPECT_TRUE(answer.HasObserve);
	EXPECT_FALSE(answer.Payload.empty());
	EXPECT_TRUE(answer.HasMaxAge);
	std::vector<COAP_RESOURCE> text;
	CoapParsePayload(answer, text);
	ASSERT_EQ(text.size(), 1u);
	// A text payload comes back as one resource with the text in Interface.
	EXPECT_EQ(text[0].Interface, answer.Payload);

	COAP_MSG missing;
	missing.Init(kCoapCon, kCoapGet, 0, "/no/such/thing");
	missing.UriQuery = "a=1";
	EXPECT_STREQ(CoapCodeName(Exchange(missing)), "4.04 Not Found");
}

TEST_F(CoapServer, Block2AfterLargePut)
{
	std::string body;
	for(int i = 0; body.size() < 3000; i++)
		body += "line " + std::to_string(i) + ";";
	// The loop overshoots by part of a piece; cutting to 3000 makes the uploads 1024, 1024 and 952
	// bytes.
	body.resize(3000);

	// The body goes up in Block1 pieces of 1024 bytes (RFC 7959 section 2.5).
	for(std::uint32_t offset = 0; offset < body.size(); offset += 1024) {
		COAP_MSG put;
		put.Init(kCoapCon, kCoapPut, 0, "/example_data");
		put.Payload = body.substr(offset, 1024);
		// Offsets 0 and 1024 give true; at 2048 the sum is 3072, past 3000, so the last piece goes
		// without the more flag.
		bool more = offset + 1024 < body.size();
		put.SetBlock1(offset, 1024, more);
		COAP_MSG answer = Exchange(put);
		if(more) {
			EXPECT_STREQ(CoapCodeName(answer), "2.31 Continue");
			EXPECT_TRUE(answer.Block1.Has);
			EXPECT_EQ(answer.Block1.Offset, offset);
		}
		else
			EXPECT_TRUE(answer.Code == 201 || answer.Code == 204) << CoapCodeName(answer);
	}

	// A plain GET is answered with the first block; the rest follows block by block.
	for(std::uint32_t size : {1024u, 256u}) {
		SCOPED_TRACE(size);
		std::string got;
		// For 1024 the first GET carries no Block2 option and the server picks the size; for 256
		// the option asks for it from the start.
		COAP_BLOCK block{0, size, false, size != 1024};
		// The bound ends the loop if the more flag stays set. 3000 bytes take 3 requests at 1024
		// and 12 at 256.
		for(int guard = 0; guard < 20; guard++) {
			COAP_MSG get;
			get.Init(kCoapCon, kCoapGet, 0, "/example_data");
			get.Block2 = block;
			COAP_MSG answer = Exchange(get);
			ASSERT_EQ(answer.Code, 205u);
			ASSERT_TRUE(answer.Block2.Has);
			EXPECT_EQ(answer.Block2.Offset, got.size());
			EXPECT_EQ(answer.Block2.Size, size);
			got += answer.Payload;
			if(!answer.Block2.More)
				break;
			// The offset is what has been received so far. It stays a multiple of size because
			// each block before the last is full.
			block = {static_cast<std::uint32_t>(got.size()), size, false, true};
		}
		EXPECT_EQ(got, body);
	}
}

// What coap-client-notls sends, captured and decoded.
class CoapClient : public ::testing::Test {
protected:
	COAP_MSG Capture(std::vector<std::string> args, const COAP_MSG* reply)
	{
		args.push_back("coap://127.0.0.1:" + std::to_string(peer_.Port()) + "/a/b?x=1&y=2");
		// The program name goes first as argv[0], and the URI with this socket's port comes last,
		// after the test's options.
		args.insert(args.begin(), "coap-client-notls");
		PEER_PROCESS client(args);
		EXPECT_TRUE(client.Running());
		COAP_MSG m;
		int from = 0;
		auto datagram = peer_.Receive(5000, &from);
		if(!datagram) {
			ADD_FAILURE() << "coap-client-notls sent nothing";
			return m;
		}
		EXPECT_EQ(CoapDecode(m, *datagram), datagram->size());
		if(reply) {
			// The caller's reply is a template: a client pairs an answer with its request by id
			// and token, which are known only once the request has arrived.
			COAP_MSG ack = *reply;
			ack.Id = m.Id;
			ack.Token = m.Token;
			EXPECT_TRUE(peer_.SendTo(from, CoapEncode(ack)));
		}
		return m;
	}

	UDP_PEER peer_;
};

TEST_F(CoapClient, PutWithTokenFormatMaxAgeAndPayload)
{
	COAP_MSG changed;
	changed.Init(kCoapAck, 204, 0);
	COAP_MSG m = Capture({"-m", "put", "-T", "cafe", "-t", "50", "-O", "14,0x3c", "-e", "{\"5850\":1}"}, &changed);
	EXPECT_EQ(m.Type, kCoapCon);
	EXPECT_EQ(m.Code, kCoapPut);
	// The client counts its tokens on from the one given ("cafe" as text).
	ASSERT_EQ(m.Token.size(), 4u);
	// The fourth byte is left out because the counting changes it.
	EXPECT_EQ(m.Token.substr(0, 3), "caf");
	EXPECT_EQ(m.UriPath, "/a/b");
	EXPECT_EQ(m.UriHost, "");
	EXPECT_EQ(m.Format, kFmtJson);
	EXPECT_TRUE(m.HasMaxAge);
	EXPECT_EQ(m.MaxAge, 60u);
	EXPECT_EQ(m.Payload, "{\"5850\":1}");
	// The decoded request encodes to a message that decodes the same.
	COAP_MSG again;
	ASSERT_NE(CoapDecode(again, CoapEncode(m)), 0u);
	EXPECT_EQ(again, m);
}

TEST_F(CoapClient, ObserveWithBlockSize)
{
	COAP_MSG content;
	content.Init(kCoapAck, 205, 0);
	content.Payload = "1";
	COAP_MSG m = Capture({"-m", "get", "-s", "1", "-b", "64", "-N"}, &content);
	EXPECT_EQ(m.Type, kCoapNon);
	EXPECT_EQ(m.Code, kCoapGet);
	EXPECT_TRUE(m.HasObserve);
	EXPECT_EQ(m.Observe, 0);
	EXPECT_TRUE(m.Block2.Has);
	EXPECT_EQ(m.Block2.Size, 64u);
	EXPECT_EQ(m.Block2.Offset, 0u);
	EXPECT_EQ(m.UriPath, "/a/b");
}

} // namespace
