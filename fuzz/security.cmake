# The TLS engine: handshake parsers of both roles and the record layer, TLS and DTLS.
add_fuzz_target(tls_handshake LIBS security)
add_fuzz_target(tls_record LIBS security)
