# The catalogue parser is plain C++: its target builds without Qt.
add_fuzz_target(update_catalogue_parse LIBS appcore)

# Texts from devices laid out for display, and log files chosen by the user.
add_fuzz_target(pretty_json LIBS appcore)
add_fuzz_target(pretty_xml LIBS appcore)
add_fuzz_target(pretty_key_values LIBS appcore)
add_fuzz_target(scan_hex LIBS appcore)
add_fuzz_target(log_file_read LIBS appcore)
add_fuzz_target(layout_file_read LIBS appcore)

# Sample files in the configuration folder, read into the value chart.
add_fuzz_target(sample_chart LIBS appcore)

# The configuration file's sections: devices, layout maps, discovery, networks, the SQL log.
add_fuzz_target(cfg_section_read LIBS appcore devices maps)
