add_fuzz_target(http_response_parse LIBS net)
