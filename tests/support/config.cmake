# A game's start-up through the library, run as a child process by the tests.
add_executable(config_probe support/config_probe.c)
target_link_libraries(config_probe PRIVATE vorn)
set_target_properties(config_probe PROPERTIES LINKER_LANGUAGE C C_STANDARD 99)

tharnax_add_test(test_config SOURCES support/test_config.cpp LIBS vorn LABELS support)
target_compile_definitions(test_config PRIVATE CONFIG_PROBE="$<TARGET_FILE:config_probe>")
add_dependencies(test_config config_probe)
