# Plain C++ parts of the shell (text layout, the log file), kept free of Qt so that the
# fuzz build, which runs without Qt, and the benchmarks can use them.
add_library(textutils STATIC
  ${PROJECT_SOURCE_DIR}/app/log_file.cpp
  ${PROJECT_SOURCE_DIR}/app/text_utils.cpp
)
target_include_directories(textutils PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(textutils PUBLIC base PRIVATE project_warnings)
