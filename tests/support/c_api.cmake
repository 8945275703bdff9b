# A game in C99 builds against the installed header, library and vorn.pc.
# (Sanitizer builds need the sanitizer runtimes at link time, so not there.)
if(NOT THARNAX_SANITIZE)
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
