# The recording SHELL on its own, without the test framework: the tests get it through
# test_support, benchmarks and fuzz targets link it directly (include this file first).
if(NOT TARGET recording_shell)
  add_library(recording_shell STATIC ${CMAKE_CURRENT_LIST_DIR}/recording_shell.cpp)
  target_include_directories(recording_shell PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(recording_shell PUBLIC base PRIVATE project_warnings)
endif()
