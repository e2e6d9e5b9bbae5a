# Sample files in the configuration folder, read into the value chart.
add_fuzz_target(sample_chart LIBS charts)
