# The event log (needs Qt for the list).
if(TARGET app)
  include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
  add_bench(log_bench LIBS app recording_shell)
endif()
