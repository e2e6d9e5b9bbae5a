# The TLS engine: TLS 1.3 handshakes per second and bulk throughput, ours beside OpenSSL.
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
add_bench(tls_bench LIBS security OpenSSL::SSL OpenSSL::Crypto)
