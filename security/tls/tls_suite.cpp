/*
 * Answers questions about a cipher suite from its number alone, by ranges and single values, with
 * no table or state. The property functions know more suites than the engine implements and give 0
 * for a number they don't list; IsSupportedSuite is the separate test for what can really be used.
 */
#include "security/tls/tls_suite.h"

namespace {

bool In(std::uint32_t v, std::uint32_t lo, std::uint32_t hi)
{
	return v >= lo && v <= hi;
}

} // namespace

bool IsGcmSuite(std::uint32_t s)
{
	return In(s, 0x009C, 0x00A7) || s == 0x1301 || s == 0x1302 || In(s, 0xC02B, 0xC032);
}

bool IsCcmSuite(std::uint32_t s)
{
	return s == 0x1304 || s == 0x1305 || In(s, 0xC09C, 0xC0AB) || s == 0xC0AE;
}

bool IsTls13Suite(std::uint32_t s)
{
	return In(s, 0x1301, 0x1305);
}

bool IsPskSuite(std::uint32_t s)
{
	return In(s, 0xC0A4, 0xC0AB);
}

std::uint32_t GetKeyBits(std::uint32_t s)
{
	// In the CCM block the key size alternates: even numbers have 128 bits, odd ones 256, so
	// 0xC0A8 gives 128 and 0xC0A9 gives 256.
	if(In(s, 0x002F, 0x0034) || s == 0x003C || In(s, 0x003E, 0x0040) || s == 0x0067 || s == 0x006C || s == 0x009C ||
	   s == 0x1301 || s == 0x1304 || s == 0x1305 || (In(s, 0xC09C, 0xC0AA) && s % 2 == 0) || s == 0xC0AE)
		return 128;
	if(In(s, 0x0035, 0x003A) || s == 0x003D || In(s, 0x0068, 0x006B) || s == 0x006D || s == 0x009D || s == 0x1302 ||
	   s == 0xC00A || s == 0xC014 || (In(s, 0xC09D, 0xC0AB) && s % 2 == 1))
		return 256;
	return 0;
}

std::uint32_t GetTagLength(std::uint32_t s)
{
	if(IsGcmSuite(s) || s == 0x1304 || In(s, 0xC09C, 0xC09F) || In(s, 0xC0A4, 0xC0A7))
		return 16;
	if(s == 0x1305 || In(s, 0xC0A0, 0xC0A3) || In(s, 0xC0A8, 0xC0AB) || s == 0xC0AE)
		return 8;
	return 0;
}

std::uint32_t GetHashBits(std::uint32_t s)
{
	if(In(s, 0x0007, 0x0016) || In(s, 0x0019, 0x001B) || In(s, 0x002F, 0x003A) || s == 0x0088 || s == 0xC00A ||
	   s == 0xC014)
		return 160;
	if(In(s, 0x003C, 0x0040) || In(s, 0x0067, 0x006D) || s == 0x009C || s == 0x1301 || s == 0x1304 ||
	   In(s, 0xC09C, 0xC0AB) || s == 0xC0AE)
		return 256;
	// Here the even numbers are the SHA-384 ones: 0xC030 gives 384.
	if(s == 0x009D || s == 0x009F || s == 0x00A1 || s == 0x00A3 || s == 0x00A5 || s == 0x00A7 || s == 0x1302 ||
	   (In(s, 0xC024, 0xC032) && s % 2 == 0))
		return 384;
	return 0;
}

bool IsSupportedSuite(std::uint32_t s)
{
	return s == kTlsAes128GcmSha256 || s == kTlsRsaAes128GcmSha256 || s == kTlsRsaAes128CbcSha256 ||
	       s == kTlsRsaAes128CbcSha || s == kTlsPskAes128Ccm8;
}

bool SuiteFitsVersion(std::uint32_t suite, std::uint32_t version)
{
	if(IsTls13Version(version))
		return IsTls13Suite(suite);
	if(IsTls13Suite(suite))
		return false;
	// The SHA-256 CBC suite needs version 1.2 like the AEAD ones: 0x003C under 0x0302 is refused,
	// while 0x002F passes below.
	if(IsGcmSuite(suite) || IsCcmSuite(suite) || suite == kTlsRsaAes128CbcSha256)
		return IsTls12Version(version);
	// Listing the versions keeps out kNoVersion and unknown numbers.
	return version == kTls10 || version == kTls11 || IsTls12Version(version) || version == kDtls10;
}
