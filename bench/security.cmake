# Our primitives beside OpenSSL's EVP (the anchor, linked only here) in the same binary.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_bench(aes_gcm_bench LIBS security_crypto OpenSSL::Crypto)
add_bench(aes_ccm_bench LIBS security_crypto OpenSSL::Crypto)
add_bench(sha256_bench LIBS security_crypto OpenSSL::Crypto)

# RSA, X25519 and BIG_INT beside OpenSSL and GMP (benchmark anchors only).
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp)
add_bench(pki_bench LIBS security_pki OpenSSL::Crypto PkgConfig::GMP)

# The TLS engine: TLS 1.3 handshakes per second and bulk throughput, ours beside OpenSSL.
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
add_bench(tls_bench LIBS security_tls OpenSSL::SSL OpenSSL::Crypto)
