add_bench(device_engine_bench LIBS devices)
