# The catalogue parser is plain C++: its target builds without Qt.
add_fuzz_target(update_catalogue_parse LIBS appcore)

# Texts from devices laid out for display.
add_fuzz_target(pretty_json LIBS base)
add_fuzz_target(pretty_xml LIBS base)
add_fuzz_target(pretty_key_values LIBS base)
add_fuzz_target(scan_hex LIBS base)

# Window layout files chosen by the user.
add_fuzz_target(layout_file_read LIBS appcore)

# The configuration file's sections: devices, layout maps, discovery, networks, the SQL log.
add_fuzz_target(cfg_section_read LIBS eventlog devices maps)
