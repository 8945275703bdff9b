# The Debian packages: built once by the first test with make package in a
# build directory of their own, as from a clean clone (so that a file the
# packages hold but the packaged target does not make is caught), then
# unpacked into a throwaway root with two games built against them, and
# checked by lintian and the desktop's validators.
set(PACKAGE_BUILD ${PROJECT_BINARY_DIR}/package-build)
add_test(NAME packages_build
    COMMAND sh -c "rm -rf \"$1\" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C \"$2\" --no-print-directory package BUILD=\"$1\""
        packages_build ${PACKAGE_BUILD} ${PROJECT_SOURCE_DIR})
set_tests_properties(packages_build PROPERTIES FIXTURES_SETUP packages LABELS packaging
    TIMEOUT 600)

add_test(NAME packages_hold_what_games_are_built_with
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_packages.sh
            ${PACKAGE_BUILD}/packages ${PROJECT_SOURCE_DIR})
add_test(NAME packages_pass_lint_and_validation
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lint_packages.sh
            ${PACKAGE_BUILD}/packages ${PROJECT_SOURCE_DIR}/README.md)
set_tests_properties(packages_hold_what_games_are_built_with packages_pass_lint_and_validation
    PROPERTIES FIXTURES_REQUIRED packages LABELS packaging TIMEOUT 300)
