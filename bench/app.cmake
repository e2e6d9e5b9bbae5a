# The event log (needs Qt for the list).
if(TARGET app)
  include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
  add_bench(log_bench LIBS app recording_shell)
endif()

# The value chart of a long sample file, up to its first paint.
if(TARGET ui)
  add_bench(chart_bench LIBS ui)
endif()

# The SQL event log into a private MariaDB server, beside the log file.
if(TARGET app_sql AND TARGET test_support)
  add_bench(sql_log_bench SOURCES sql_log_bench.cpp ${PROJECT_SOURCE_DIR}/tests/app/mariadb_instance.cpp
            LIBS app_sql test_support)
endif()

# A layout map's repaint (needs Qt for the painting).
if(TARGET ui)
  include(${PROJECT_SOURCE_DIR}/tests/support/recording_shell.cmake)
  add_bench(map_bench LIBS ui maps recording_shell)
endif()

# The configuration of 10,000 devices: save, load and start to the first paint.
if(TARGET app AND TARGET test_support)
  add_bench(config_scale_bench LIBS app test_support)
endif()
