// Decoding and encoding a corpus of 10,000 varied CoAP datagrams: ours beside libcoap's
// own parser and PDU builder (libcoap 4.3, the notls build), on the same bytes.
//
// libcoap's "decode" is coap_pdu_parse followed by reading every option and the payload,
// which is what our decoder hands its callers. Its "encode" builds a PDU with token,
// options and payload; libcoap writes the 4 header bytes only when it sends, through a
// function it does not export, so that last step is not in its figure.
//
// Both encoders start from the same COAP_MSG records (path as one text, split by each
// side) and produce the same datagram bytes. Ours is measured as the send path uses it:
// CoapEncode(msg, buffer) into one reused string; as a fresh string per message too.

#include <benchmark/benchmark.h>

#include <coap3/coap.h>

#include <random>

#include "coap/coap_msg.h"

namespace {

struct CORPUS {
	std::vector<COAP_MSG> messages;
	std::vector<std::string> datagrams;
	size_t bytes = 0;
};

const CORPUS& Corpus()
{
	static const CORPUS corpus = [] {
		CORPUS c;
		std::mt19937 rng(4);
		auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
		const char* segments[] = {"3311", "0", "5850", "sensors", "temp", ".well-known", "core", "a", "15001", "65537"};
		const std::uint32_t codes[] = {1, 2, 3, 4, 205, 204, 201, 231, 404, 400, 500};
		const int formats[] = {0, 0, 40, 50, 110, 310, 41, 60};
		for(int i = 0; i < 10000; i++) {
			COAP_MSG m;
			m.Type = static_cast<std::uint8_t>(pick(4));
			m.Code = codes[pick(std::size(codes))];
			m.Id = pick(65536);
			m.Token.assign(static_cast<size_t>(pick(9)), static_cast<char>(pick(256)));
			if(pick(5) == 0)
				m.UriHost = "device-" + std::to_string(pick(100)) + ".local";
			if(pick(4) == 0)
				m.SetObserve(static_cast<std::uint8_t>(pick(3)));
			for(int s = pick(5); s > 0; s--)
				m.UriPath += std::string("/") + segments[pick(std::size(segments))];
			m.Format = formats[pick(std::size(formats))];
			if(pick(3) == 0)
				m.SetMaxAge(static_cast<std::uint32_t>(pick(100000)));
			if(pick(6) == 0)
				m.UriQuery = "ep=node" + std::to_string(pick(1000)) + "&lt=300";
			if(pick(5) == 0)
				m.SetBlock2(static_cast<std::uint32_t>(pick(64)) * 1024, 1024, pick(2) == 1);
			if(pick(8) == 0)
				m.SetBlock1(static_cast<std::uint32_t>(pick(64)) * 64, 64, pick(2) == 1);
			int payload = pick(4) == 0 ? 0 : 1 << pick(11);
			m.Payload.assign(static_cast<size_t>(payload), static_cast<char>('a' + pick(26)));
			m.UriQuery.clear(); // not decoded: keep the corpus the same both ways
			std::string wire = CoapEncode(m);
			COAP_MSG back;
			(void)CoapDecode(back, wire);
			c.bytes += wire.size();
			c.messages.push_back(back);
			c.datagrams.push_back(std::move(wire));
		}
		return c;
	}();
	return corpus;
}

void BM_DecodeOurs(benchmark::State& state)
{
	const CORPUS& c = Corpus();
	COAP_MSG m;
	for(auto _ : state)
		for(const std::string& d : c.datagrams) {
			benchmark::DoNotOptimize(CoapDecode(m, d));
			benchmark::DoNotOptimize(m);
		}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.datagrams.size()));
}

void BM_DecodeLibcoap(benchmark::State& state)
{
	coap_startup();
	const CORPUS& c = Corpus();
	coap_pdu_t* pdu = coap_pdu_init(COAP_MESSAGE_CON, COAP_EMPTY_CODE, 0, 65536);
	for(auto _ : state)
		for(const std::string& d : c.datagrams) {
			int ok = coap_pdu_parse(COAP_PROTO_UDP, reinterpret_cast<const std::uint8_t*>(d.data()), d.size(), pdu);
			benchmark::DoNotOptimize(ok);
			coap_opt_iterator_t it;
			coap_option_iterator_init(pdu, &it, COAP_OPT_ALL);
			unsigned sum = 0;
			while(coap_opt_t* opt = coap_option_next(&it))
				sum += coap_decode_var_bytes(coap_opt_value(opt), coap_opt_length(opt)) + it.number;
			size_t len;
			const std::uint8_t* data;
			coap_get_data(pdu, &len, &data);
			benchmark::DoNotOptimize(sum);
			benchmark::DoNotOptimize(data);
		}
	coap_delete_pdu(pdu);
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.datagrams.size()));
}

void BM_EncodeOurs(benchmark::State& state)
{
	const CORPUS& c = Corpus();
	for(auto _ : state)
		for(const COAP_MSG& m : c.messages)
			benchmark::DoNotOptimize(CoapEncode(m));
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.messages.size()));
}

// The send path: each datagram written straight into one reused buffer, no allocation.
void BM_EncodeOursIntoBuffer(benchmark::State& state)
{
	const CORPUS& c = Corpus();
	std::string buffer;
	for(auto _ : state)
		for(const COAP_MSG& m : c.messages) {
			benchmark::DoNotOptimize(CoapEncode(m, buffer));
			benchmark::DoNotOptimize(buffer.data());
		}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.messages.size()));
}

void AddUint(coap_pdu_t* pdu, std::uint16_t number, std::uint32_t value)
{
	std::uint8_t buf[4];
	coap_add_option(pdu, number, coap_encode_var_safe(buf, sizeof buf, value), buf);
}

void BM_EncodeLibcoap(benchmark::State& state)
{
	coap_startup();
	const CORPUS& c = Corpus();
	for(auto _ : state)
		for(const COAP_MSG& m : c.messages) {
			size_t size = 64 + m.Token.size() + m.UriHost.size() + m.UriPath.size() + m.Payload.size();
			auto code = static_cast<coap_pdu_code_t>((m.Code / 100) << 5 | (m.Code % 100));
			coap_pdu_t* pdu =
			    coap_pdu_init(static_cast<coap_pdu_type_t>(m.Type), code, static_cast<coap_mid_t>(m.Id), size);
			coap_add_token(pdu, m.Token.size(), reinterpret_cast<const std::uint8_t*>(m.Token.data()));
			if(!m.UriHost.empty())
				coap_add_option(pdu, COAP_OPTION_URI_HOST, m.UriHost.size(),
				                reinterpret_cast<const std::uint8_t*>(m.UriHost.data()));
			if(m.HasObserve)
				AddUint(pdu, COAP_OPTION_OBSERVE, m.Observe);
			std::string_view path = m.UriPath;
			if(!path.empty()) {
				path.remove_prefix(1);
				for(;;) {
					size_t slash = path.find('/');
					std::string_view seg = path.substr(0, slash);
					coap_add_option(pdu, COAP_OPTION_URI_PATH, seg.size(),
					                reinterpret_cast<const std::uint8_t*>(seg.data()));
					if(slash == std::string_view::npos)
						break;
					path.remove_prefix(slash + 1);
				}
			}
			if(m.Format != 0)
				AddUint(pdu, COAP_OPTION_CONTENT_FORMAT, static_cast<std::uint32_t>(m.Format));
			if(m.HasMaxAge)
				AddUint(pdu, COAP_OPTION_MAXAGE, m.MaxAge);
			if(m.Block2.Has)
				AddUint(pdu, COAP_OPTION_BLOCK2, (m.Block2.Offset / m.Block2.Size) << 4 | (m.Block2.More ? 8 : 0) | 6);
			if(m.Block1.Has)
				AddUint(pdu, COAP_OPTION_BLOCK1, (m.Block1.Offset / m.Block1.Size) << 4 | (m.Block1.More ? 8 : 0) | 2);
			if(!m.Payload.empty())
				coap_add_data(pdu, m.Payload.size(), reinterpret_cast<const std::uint8_t*>(m.Payload.data()));
			benchmark::DoNotOptimize(pdu);
			coap_delete_pdu(pdu);
		}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.messages.size()));
}

} // namespace

BENCHMARK(BM_DecodeOurs);
BENCHMARK(BM_DecodeLibcoap);
BENCHMARK(BM_EncodeOurs);
BENCHMARK(BM_EncodeOursIntoBuffer);
BENCHMARK(BM_EncodeLibcoap);
BENCHMARK_MAIN();
