# Texts from devices laid out for display, and log files chosen by the user.
if(NOT TARGET textutils)
  include(${PROJECT_SOURCE_DIR}/app/textutils.cmake)
endif()
add_fuzz_target(pretty_json LIBS textutils)
add_fuzz_target(pretty_xml LIBS textutils)
add_fuzz_target(pretty_key_values LIBS textutils)
add_fuzz_target(scan_hex LIBS textutils)
add_fuzz_target(log_file_read LIBS textutils)
