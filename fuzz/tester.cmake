# Test scripts are read by the GUI runner's interpreter, a plain C++ library built with the
# application.
if(TARGET tester_script)
  add_fuzz_target(script_run LIBS tester_script)
endif()
