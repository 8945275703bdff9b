# A C99 game that links the archive, driven from the crash-handling tests.
add_executable(game_probe support/game_probe.c)
target_link_libraries(game_probe PRIVATE vorn)
set_target_properties(game_probe PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(game_probe PRIVATE -pedantic)
# The probe is linked as a C program, so the archive must not need the C++ runtime.
set_target_properties(game_probe PROPERTIES LINKER_LANGUAGE C)

tharnax_add_test(test_crash SOURCES support/test_crash.cpp LABELS support)
target_compile_definitions(test_crash PRIVATE GAME_PROBE="$<TARGET_FILE:game_probe>")
add_dependencies(test_crash game_probe)
if(THARNAX_SANITIZE)
    # The probe crashes on purpose through a null pointer; let it.
    target_compile_options(game_probe PRIVATE -fno-sanitize=null)
endif()
