add_bench(basic_bench LIBS automation)
add_bench(rules_bench LIBS automation)
# The rules list window (needs Qt).
if(TARGET ui)
  add_bench(rules_list_bench LIBS ui automation)
endif()
