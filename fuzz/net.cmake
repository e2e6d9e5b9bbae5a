add_fuzz_target(http_response_parse LIBS net)
add_fuzz_target(device_receive LIBS devices)
