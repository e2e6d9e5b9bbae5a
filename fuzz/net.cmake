add_fuzz_target(device_receive LIBS devices)
