# The Debian packages: built once by the first test (as make package does),
# then unpacked into a throwaway root with two games built against them, and
# checked by lintian and the desktop's validators.
add_test(NAME packages_build
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set_tests_properties(packages_build PROPERTIES FIXTURES_SETUP packages LABELS packaging)

add_test(NAME packages_hold_what_games_are_built_with
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_packages.sh
            ${PROJECT_BINARY_DIR}/packages ${PROJECT_SOURCE_DIR})
add_test(NAME packages_pass_lint_and_validation
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lint_packages.sh
            ${PROJECT_BINARY_DIR}/packages ${PROJECT_SOURCE_DIR}/README.md)
set_tests_properties(packages_hold_what_games_are_built_with packages_pass_lint_and_validation
    PROPERTIES FIXTURES_REQUIRED packages LABELS packaging TIMEOUT 300)
