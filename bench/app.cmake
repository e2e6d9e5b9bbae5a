# The event log (needs Qt for the list).
if(TARGET app)
  include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
  add_bench(log_bench LIBS app recording_shell)
endif()
# A layout map's repaint (needs Qt for the painting).
if(TARGET ui)
  include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
  add_bench(map_bench LIBS ui maps recording_shell)
endif()
