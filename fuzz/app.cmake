# The catalogue parser is plain C++: its target builds without Qt.
add_fuzz_target(update_catalogue_parse
  SOURCES update_catalogue_parse.cpp ${PROJECT_SOURCE_DIR}/app/update_catalogue.cpp
  LIBS base)
