# The launcher's tests, by concern: its data (the interface description and
# the pictures), start-up and settings, the options dialog, the actions, the
# backdrop window, play without a mouse, the screen reader's view, the program
# as a player uses it, its translations and the dialogs' manners. Window tests
# run on a private X server; unless said otherwise its screen is 1024x768x24.

# Test helpers; they bring the whole launcher and library archives with them,
# and speak to the X server themselves.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_library(launcher_test_common STATIC launcher/launcher_test_util.cpp)
target_link_libraries(launcher_test_common PUBLIC test_common
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,launcher_lib>" PkgConfig::X11)
target_include_directories(launcher_test_common PUBLIC launcher)
target_compile_definitions(launcher_test_common PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BINARY_DIR="${PROJECT_BINARY_DIR}"
    X_DELETE_WINDOW="$<TARGET_FILE:x_delete_window>")

add_executable(x_delete_window launcher/x_delete_window.c)
target_link_libraries(x_delete_window PRIVATE PkgConfig::X11)

# tharnax_add_launcher_test(name SOURCES ... [X11]): in-process launcher tests,
# exporting the handlers as the launcher itself does.
function(tharnax_add_launcher_test name)
    tharnax_add_test(${name} ${ARGN} LIBS launcher_test_common LABELS launcher)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(${name} PRIVATE
        LAUNCHER="$<TARGET_FILE:tharnaxlaunch>")
    add_dependencies(${name} tharnaxlaunch x_delete_window)
endfunction()

# --- The interface description: valid against libglade's DTD, and built by
# libglade with every widget and handler that the launcher relies on.

# A private XML catalog points the description's DOCTYPE at the installed DTD,
# so that xmllint neither goes to the network nor warns.
set(GLADE_DTD /usr/share/xml/libglade/glade-2.0.dtd)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/glade-catalog.xml
"<?xml version=\"1.0\"?>
<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">
  <system systemId=\"http://glade.gnome.org/glade-2.0.dtd\" uri=\"file://${GLADE_DTD}\"/>
</catalog>
")
add_test(NAME glade_dtd
    COMMAND xmllint --nonet --noout --dtdvalid ${GLADE_DTD}
        ${PROJECT_SOURCE_DIR}/data/tharnaxlaunch.glade)
set_tests_properties(glade_dtd PROPERTIES LABELS launcher
    ENVIRONMENT "XML_CATALOG_FILES=${CMAKE_CURRENT_BINARY_DIR}/glade-catalog.xml")

tharnax_add_test(test_glade SOURCES launcher/test_glade.cpp LIBS PkgConfig::GTK
    LABELS launcher X11)
# GTK+ 2's headers use GLib declarations that GLib now marks deprecated.
target_compile_options(test_glade PRIVATE -Wno-deprecated-declarations)

# --- The pictures: present, readable, of the size they are drawn at, and in
# line with the backdrop they are drawn over.
tharnax_add_test(test_pixmaps SOURCES launcher/test_pixmaps.cpp LIBS PkgConfig::GTK LABELS launcher)

# --- Start-up: finding the game, the message boxes, the start-up sequence and
# the settings file.
tharnax_add_launcher_test(test_game_location SOURCES launcher/test_game_location.cpp)
tharnax_add_launcher_test(test_dialogs SOURCES launcher/test_dialogs.cpp X11)
tharnax_add_launcher_test(test_startup SOURCES launcher/test_startup.cpp X11)
tharnax_add_launcher_test(test_settings_file SOURCES launcher/test_settings_file.cpp X11)
# The game's crash reports the launcher tells of, once, as the test game
# writes them; without a display.
tharnax_add_test(test_crash_report SOURCES launcher/test_crash_report.cpp LIBS launcher_core
    LABELS launcher)
target_compile_definitions(test_crash_report PRIVATE GAME_PROBE="$<TARGET_FILE:game_probe>")
add_dependencies(test_crash_report game_probe)

# --- Settings, command lines and the options dialog.
tharnax_add_test(test_launch_settings SOURCES launcher/test_launch_settings.cpp
    LIBS launcher_core LABELS launcher)
tharnax_add_launcher_test(test_options SOURCES launcher/test_options.cpp X11)
tharnax_add_launcher_test(test_shell_word SOURCES launcher/test_shell_word.cpp)

# --- The actions behind the buttons.
tharnax_add_launcher_test(test_actions SOURCES launcher/test_actions.cpp X11)

# --- The backdrop window; screenshots land in the build tree's screenshots/.
# The screen holds the window at scale 2.
tharnax_add_launcher_test(test_backdrop SOURCES launcher/test_backdrop.cpp X11 SCREEN 1600x1200x24)
tharnax_add_launcher_test(test_xpm_file SOURCES launcher/test_xpm_file.cpp)
tharnax_add_launcher_test(test_scale SOURCES launcher/test_scale.cpp X11 SCREEN 1600x1200x24)

# --- The launcher without a mouse: the keyboard's focus over the buttons
# (screenshots of its mark in the build tree's screenshots/; the screen holds
# the window at scale 2), a controller's held directions, and SDL's virtual
# game controller driving the launcher.
tharnax_add_launcher_test(test_focus SOURCES launcher/test_focus.cpp X11 SCREEN 1600x1200x24)
tharnax_add_launcher_test(test_held_direction SOURCES launcher/test_held_direction.cpp)
tharnax_add_launcher_test(test_controller SOURCES launcher/test_controller.cpp X11
    SCREEN 1600x1200x24)
pkg_check_modules(SDL2_FOR_TESTS REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(test_controller PRIVATE PkgConfig::SDL2_FOR_TESTS)
# What the on-screen keyboard offers for the path fields, without a display.
tharnax_add_launcher_test(test_path_suggestions SOURCES launcher/test_path_suggestions.cpp)

# --- The launcher as a screen reader sees it: the real program on a private X
# server and private session and accessibility buses, read and driven through
# AT-SPI by python3-pyatspi (Debian's own Python, where it is installed).
add_test(NAME test_accessibility
    COMMAND ${PROJECT_SOURCE_DIR}/tools/with-xvfb /usr/bin/python3
        ${CMAKE_CURRENT_SOURCE_DIR}/launcher/test_accessibility.py
        $<TARGET_FILE:tharnaxlaunch> ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(test_accessibility PROPERTIES LABELS launcher TIMEOUT 120)
# --- The launcher with a real screen reader: Orca under openbox, on the same
# kind of private X server and buses, its speech read from its debug log.
add_test(NAME test_screen_reader
    COMMAND ${PROJECT_SOURCE_DIR}/tools/with-xvfb /usr/bin/python3
        ${CMAKE_CURRENT_SOURCE_DIR}/launcher/test_screen_reader.py $<TARGET_FILE:tharnaxlaunch>)
set_tests_properties(test_screen_reader PROPERTIES LABELS launcher TIMEOUT 180)

# --- The program as a player uses it, and as it is installed.
tharnax_add_launcher_test(test_end_to_end SOURCES launcher/test_end_to_end.cpp X11)
add_dependencies(test_end_to_end vorn)

# --- The launcher in German and French, from the catalogues in the build tree;
# the screen holds the window at scale 2.
tharnax_add_launcher_test(test_translations SOURCES launcher/test_translations.cpp X11
    SCREEN 1600x1200x24)

# --- The dialogs as a player meets them, at scales up to 3 (the screen holds
# the window at 3), and the window on a screen too small for its scale.
tharnax_add_launcher_test(test_dialog_manners SOURCES launcher/test_dialog_manners.cpp X11
    SCREEN 2400x1800x24)
tharnax_add_launcher_test(test_screen_fit SOURCES launcher/test_screen_fit.cpp X11
    SCREEN 1920x1200x24)
# Every window of the launcher on a laptop's screen, at scales the main
# window no longer fits at; screenshots land in the build tree's screenshots/.
tharnax_add_launcher_test(test_dialog_fit SOURCES launcher/test_dialog_fit.cpp X11
    SCREEN 1366x768x24)
