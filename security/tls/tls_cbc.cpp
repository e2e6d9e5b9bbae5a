#include "security/tls/tls_cbc.h"

#include <algorithm>

#include "security/crypto/const_time.h"

namespace {

constexpr std::size_t kMaxPadding = 255;

// The received MAC, which starts at a secret offset, copied out by reading every byte where
// it may lie: the addresses read depend on the length only.
void GatherMac(std::uint8_t* out, const std::uint8_t* record, std::size_t length, std::size_t macLength,
               std::size_t macStart)
{
	std::size_t from = length > macLength + kMaxPadding + 1 ? length - macLength - kMaxPadding - 1 : 0;
	for(std::size_t j = 0; j < macLength; j++)
		out[j] = 0;
	for(std::size_t i = from; i + 1 < length; i++)
		for(std::size_t j = 0; j < macLength; j++)
			out[j] |= std::uint8_t(record[i] & CtEq(std::uint32_t(i), std::uint32_t(macStart + j)));
}

} // namespace

int TlsCbcCheckPaddingAndMac(const std::uint8_t* record, std::size_t length, std::size_t macLength,
                             const TLS_CBC_MAC& mac)
{
	if(macLength > kTlsCbcMaxMac || length < macLength + 1 || length % kTlsCbcBlock != 0)
		return -1;
	// Every byte of the padding holds its length; a bad padding is treated as none and
	// fails only through the combined result.
	std::uint32_t padLength = record[length - 1];
	std::uint32_t good = CtLt(padLength + std::uint32_t(macLength), std::uint32_t(length));
	std::size_t check = std::min<std::size_t>(kMaxPadding + 1, length);
	for(std::size_t i = 0; i < check; i++) {
		std::uint32_t inPad = CtLt(std::uint32_t(i), padLength + 1);
		good &= ~inPad | CtEq(record[length - 1 - i], padLength);
	}
	padLength = CtSelect(good, padLength, 0);
	std::size_t contentLength = length - padLength - 1 - macLength;
	std::uint8_t want[kTlsCbcMaxMac];
	std::uint8_t got[kTlsCbcMaxMac];
	mac(want, contentLength);
	GatherMac(got, record, length, macLength, contentLength);
	std::uint32_t diff = 0;
	for(std::size_t j = 0; j < macLength; j++)
		diff |= std::uint32_t(want[j] ^ got[j]);
	good &= CtIsZero(diff);
	if(!good)
		return -1;
	return int(contentLength);
}
