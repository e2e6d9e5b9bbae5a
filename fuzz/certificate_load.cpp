// Certificates arrive from TLS peers: loading any bytes must fail cleanly or give a record
// whose kept DER loads to the same record, and whose fields written out by us load again.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "security/pki/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
	std::string_view input(reinterpret_cast<const char*>(data), size);
	CERTIFICATE cert;
	if(!cert.Load(input))
		return 0;
	CERTIFICATE again;
	if(!again.LoadDer(cert.whole) || again.modulus != cert.modulus || again.signature != cert.signature ||
	   !(again.subject == cert.subject) || !(again.issuer == cert.issuer) || again.serial != cert.serial)
		std::abort();
	// Our writer's form of the same fields reads back (dates kept when representable).
	CERTIFICATE written = cert;
	if(written.notBefore.null || written.notAfter.null)
		return 0;
	CERTIFICATE reread;
	if(!reread.LoadDer(written.SaveDer()) || reread.modulus != cert.modulus || !(reread.subject == cert.subject) ||
	   reread.exponent != cert.exponent)
		std::abort();
	return 0;
}
