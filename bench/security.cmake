# RSA, X25519 and BIG_INT beside OpenSSL and GMP (benchmark anchors only).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp)
add_bench(pki_bench LIBS security OpenSSL::Crypto PkgConfig::GMP)
