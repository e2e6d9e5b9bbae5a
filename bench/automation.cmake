add_bench(basic_bench LIBS automation)
add_bench(rules_bench LIBS automation)
