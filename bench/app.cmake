# The event log (needs Qt for the list).
if(TARGET app)
  add_bench(log_bench LIBS app)
endif()
