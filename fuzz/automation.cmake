add_fuzz_target(basic_load LIBS automation)
add_fuzz_target(rules_json LIBS automation)
