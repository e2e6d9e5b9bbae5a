// TLS 1.0 and 1.1 against OpenSSL, both roles, with TLS_RSA_WITH_AES_128_CBC_SHA: the
// versions whose Finished and CertificateVerify hash MD5 and SHA-1 and whose CBC records
// carry an explicit IV (1.1) or chain it from the previous record (1.0). OpenSSL 3 allows
// them only at security level 0.

#include <gtest/gtest.h>

#include "security/tls/tls_suite.h"
#include "tests/security/tls/tls_peer_runs.h"

namespace {

struct LEGACY_ROW {
	const char* name;
	const char* flag;
	std::uint32_t version;
	bool etm;
};

const std::vector<LEGACY_ROW>& LegacyRows()
{
	static const std::vector<LEGACY_ROW> rows = {
	    {"TLS 1.0", "-tls1", kTls10, true},
	    {"TLS 1.0 no etm", "-tls1", kTls10, false},
	    {"TLS 1.1", "-tls1_1", kTls11, true},
	    {"TLS 1.1 no etm", "-tls1_1", kTls11, false},
	};
	return rows;
}

std::vector<std::string> LegacyArgs(const LEGACY_ROW& row)
{
	std::vector<std::string> args = {row.flag, "-cipher", "AES128-SHA:@SECLEVEL=0"};
	if(!row.etm)
		args.push_back("-no_etm");
	return args;
}

} // namespace

TEST(TlsLegacyInterop, ClientAgainstOpenSsl)
{
	for(const LEGACY_ROW& row : LegacyRows()) {
		SCOPED_TRACE(row.name);
		std::vector<CLIENT_RUN> runs;
		RunAgainstOpenSslServer(LegacyArgs(row), {1, 16384, 16385, 100000}, runs, 2);
		ASSERT_EQ(runs.size(), 2u);
		for(const CLIENT_RUN& run : runs) {
			EXPECT_EQ(run.version, row.version);
			EXPECT_EQ(run.suite, kTlsRsaAes128CbcSha);
			EXPECT_EQ(run.etm, row.etm);
		}
		EXPECT_FALSE(runs[0].resumed);
		EXPECT_TRUE(runs[1].resumed);
	}
}

TEST(TlsLegacyInterop, ServerAgainstOpenSsl)
{
	for(const LEGACY_ROW& row : LegacyRows()) {
		SCOPED_TRACE(row.name);
		std::vector<SERVER_RUN> runs;
		RunOpenSslClient(LegacyArgs(row), {1, 16384, 16385, 100000}, runs, 2);
		ASSERT_EQ(runs.size(), 2u);
		for(const SERVER_RUN& run : runs) {
			EXPECT_EQ(run.version, row.version);
			EXPECT_EQ(run.suite, kTlsRsaAes128CbcSha);
		}
		EXPECT_FALSE(runs[0].peerSaysReused);
		EXPECT_TRUE(runs[1].peerSaysReused);
	}
}
