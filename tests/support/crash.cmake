# A C99 game that links the archive, driven from the crash-handling tests: a
# position-independent executable with debug information, as games are built
# today, so that its crash reports have to be mapped through its load address.
find_package(Threads REQUIRED)
add_executable(game_probe support/game_probe.c)
target_link_libraries(game_probe PRIVATE vorn Threads::Threads)
set_target_properties(game_probe PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(game_probe PRIVATE -pedantic -g -fPIE)
target_link_options(game_probe PRIVATE -pie)
# The probe is linked as a C program, so the archive must not need the C++ runtime.
set_target_properties(game_probe PROPERTIES LINKER_LANGUAGE C)

add_library(crash_game STATIC support/crash_game.cpp)
target_link_libraries(crash_game PUBLIC test_common)
target_include_directories(crash_game PUBLIC support)
target_compile_definitions(crash_game PUBLIC GAME_PROBE="$<TARGET_FILE:game_probe>")
add_dependencies(crash_game game_probe)

tharnax_add_test(test_crash SOURCES support/test_crash.cpp LIBS crash_game vorn Threads::Threads
    LABELS support)
if(THARNAX_SANITIZE)
    # The probe crashes on purpose through a null pointer and a division by
    # zero; let it.
    target_compile_options(game_probe PRIVATE -fno-sanitize=null,integer-divide-by-zero)
endif()
