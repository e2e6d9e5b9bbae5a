# Test scripts are read by the GUI runner's interpreter, a plain C++ library that builds
# without Qt too.
add_fuzz_target(script_run LIBS tester_script)
