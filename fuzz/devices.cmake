include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
add_fuzz_target(discovery_answer LIBS devices recording_shell)
add_fuzz_target(gateway_answer LIBS devices recording_shell)
add_fuzz_target(sample_file_read LIBS devices)
