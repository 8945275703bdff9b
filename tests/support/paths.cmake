add_executable(root_probe support/root_probe.c)
target_link_libraries(root_probe PRIVATE vorn)
set_target_properties(root_probe PROPERTIES LINKER_LANGUAGE C)

tharnax_add_test(test_paths SOURCES support/test_paths.cpp LIBS vorn LABELS support)
target_compile_definitions(test_paths PRIVATE ROOT_PROBE="$<TARGET_FILE:root_probe>")
add_dependencies(test_paths root_probe)
