# Our primitives beside OpenSSL's EVP (the anchor, linked only here) in the same binary.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_bench(aes_gcm_bench LIBS security OpenSSL::Crypto)
add_bench(aes_ccm_bench LIBS security OpenSSL::Crypto)
add_bench(sha256_bench LIBS security OpenSSL::Crypto)
