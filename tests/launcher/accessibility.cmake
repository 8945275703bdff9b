# The launcher as a screen reader sees it: the real program on a private X
# server and private session and accessibility buses, read and driven through
# AT-SPI by python3-pyatspi (Debian's own Python, where it is installed).
add_test(NAME test_accessibility
    COMMAND ${PROJECT_SOURCE_DIR}/tools/with-xvfb /usr/bin/python3
        ${CMAKE_CURRENT_SOURCE_DIR}/launcher/test_accessibility.py
        $<TARGET_FILE:tharnaxlaunch> ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(test_accessibility PROPERTIES LABELS launcher TIMEOUT 120)
