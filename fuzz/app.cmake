# The catalogue parser is plain C++: its target builds without Qt.
add_fuzz_target(update_catalogue_parse
  SOURCES update_catalogue_parse.cpp ${PROJECT_SOURCE_DIR}/app/update_catalogue.cpp
  LIBS base)

# Texts from devices laid out for display, and log files chosen by the user.
if(NOT TARGET textutils)
  include(${PROJECT_SOURCE_DIR}/app/textutils.cmake)
endif()
add_fuzz_target(pretty_json LIBS textutils)
add_fuzz_target(pretty_xml LIBS textutils)
add_fuzz_target(pretty_key_values LIBS textutils)
add_fuzz_target(scan_hex LIBS textutils)
add_fuzz_target(log_file_read LIBS textutils)
