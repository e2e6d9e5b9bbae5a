include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
add_bench(device_engine_bench LIBS devices recording_shell)
