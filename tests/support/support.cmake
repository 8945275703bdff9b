# The support library's tests, source file by source file; they also run
# under the sanitizers.

# ---- identity, paths and privileges (vorn_paths.cpp)
add_executable(root_probe support/root_probe.c)
target_link_libraries(root_probe PRIVATE vorn)
set_target_properties(root_probe PROPERTIES LINKER_LANGUAGE C)

tharnax_add_test(test_paths SOURCES support/test_paths.cpp LIBS vorn LABELS support)
target_compile_definitions(test_paths PRIVATE ROOT_PROBE="$<TARGET_FILE:root_probe>")
add_dependencies(test_paths root_probe)

# ---- crash handling (vorn_crash.cpp)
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
if(THARNAX_SANITIZED)
    # The probe crashes on purpose through a null pointer and a division by
    # zero; let it.
    target_compile_options(game_probe PRIVATE -fno-sanitize=null,integer-divide-by-zero)
endif()

# ---- the index and the INI store (vorn_index.cpp, vorn_ini*.cpp)
tharnax_add_test(test_index SOURCES support/test_index.cpp LIBS vorn LABELS support)
tharnax_add_test(test_ini SOURCES support/test_ini.cpp LIBS vorn LABELS support)
tharnax_add_test(test_ini_files SOURCES support/test_ini_files.cpp LIBS vorn LABELS support)

# Threads with their own files, from the store's first use in a process
# (thread_probe, run fresh each time) on.
add_executable(thread_probe support/thread_probe.c)
target_link_libraries(thread_probe PRIVATE vorn Threads::Threads)
set_target_properties(thread_probe PROPERTIES LINKER_LANGUAGE C C_STANDARD 99)
tharnax_add_test(test_threads SOURCES support/test_threads.cpp LIBS vorn Threads::Threads
    LABELS support threads)
target_compile_definitions(test_threads PRIVATE THREAD_PROBE="$<TARGET_FILE:thread_probe>")
add_dependencies(test_threads thread_probe)

# The fuzz target run over its saved corpus and seeds, without libFuzzer: a
# regression test of the normal and the address sanitizer's build (it has
# one thread, so nothing for ThreadSanitizer to watch).
if(NOT THARNAX_SANITIZE_THREAD)
    add_executable(test_ini_fuzz_corpus ${PROJECT_SOURCE_DIR}/fuzz/run_corpus.cpp
        ${PROJECT_SOURCE_DIR}/fuzz/ini_fuzz.cpp)
    target_link_libraries(test_ini_fuzz_corpus PRIVATE vorn)
    add_test(NAME test_ini_fuzz_corpus COMMAND test_ini_fuzz_corpus
        ${PROJECT_SOURCE_DIR}/fuzz/corpus ${PROJECT_SOURCE_DIR}/fuzz/seeds)
    set_tests_properties(test_ini_fuzz_corpus PROPERTIES LABELS support TIMEOUT 300)
endif()

# ---- the configuration and start-up (vorn_config.cpp)
# A game's start-up through the library, run as a child process by the tests.
add_executable(config_probe support/config_probe.c)
target_link_libraries(config_probe PRIVATE vorn)
set_target_properties(config_probe PROPERTIES LINKER_LANGUAGE C C_STANDARD 99)

tharnax_add_test(test_config SOURCES support/test_config.cpp LIBS vorn LABELS support)
target_compile_definitions(test_config PRIVATE CONFIG_PROBE="$<TARGET_FILE:config_probe>")
add_dependencies(test_config config_probe)

# ---- the library as a C game sees it
# A game in C99 builds against the installed header, library and vorn.pc.
# (Sanitizer builds need the sanitizer runtimes at link time, so not there.)
if(NOT THARNAX_SANITIZED)
    add_test(NAME c_game_builds_against_install
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/build_c_game.sh ${PROJECT_BINARY_DIR}
                ${CMAKE_CURRENT_SOURCE_DIR}/support/game_probe.c)
    set_tests_properties(c_game_builds_against_install PROPERTIES LABELS support)

    # The shared library's interface is the header's, and only that.
    add_test(NAME shared_library_exports_the_header
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check_exports.sh $<TARGET_FILE:vorn_shared>
                ${PROJECT_SOURCE_DIR}/support/vorn.h ${CMAKE_C_COMPILER})
    set_tests_properties(shared_library_exports_the_header PROPERTIES LABELS support)
endif()
