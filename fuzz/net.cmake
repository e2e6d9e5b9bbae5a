add_fuzz_target(http_response_parse LIBS net)
add_fuzz_target(device_receive LIBS devices)
add_fuzz_target(url_parse LIBS net)
add_fuzz_target(skt_dtls_recv LIBS net security_tls)
