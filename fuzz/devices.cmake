add_fuzz_target(coap_msg_decode LIBS devices)
add_fuzz_target(coap_payload_parse LIBS devices)
add_fuzz_target(discovery_answer LIBS devices)
add_fuzz_target(gateway_answer LIBS devices)
