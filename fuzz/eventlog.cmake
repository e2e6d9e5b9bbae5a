# Log files chosen by the user.
add_fuzz_target(log_file_read LIBS eventlog)
