add_fuzz_target(coap_msg_decode LIBS coap)
add_fuzz_target(coap_payload_parse LIBS coap)
add_fuzz_target(coap_server_request LIBS coap)
