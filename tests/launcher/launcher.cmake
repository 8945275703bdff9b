# tests of the launcher
include(launcher/glade.cmake)
include(launcher/pixmaps.cmake)

# Test helpers; they bring the whole launcher and library archives with them.
add_library(launcher_test_common STATIC launcher/launcher_test_util.cpp)
target_link_libraries(launcher_test_common PUBLIC test_common
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,launcher_core>")
target_include_directories(launcher_test_common PUBLIC launcher)
target_compile_definitions(launcher_test_common PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    X_DELETE_WINDOW="$<TARGET_FILE:x_delete_window>")

pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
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

tharnax_add_launcher_test(test_game_location SOURCES launcher/test_game_location.cpp)
tharnax_add_launcher_test(test_dialogs SOURCES launcher/test_dialogs.cpp X11)
tharnax_add_launcher_test(test_startup SOURCES launcher/test_startup.cpp X11)
tharnax_add_launcher_test(test_settings_file SOURCES launcher/test_settings_file.cpp X11)

include(launcher/options.cmake)
include(launcher/actions.cmake)
include(launcher/backdrop.cmake)
include(launcher/focus.cmake)
include(launcher/accessibility.cmake)

# The program as a player uses it, and as it is installed.
tharnax_add_launcher_test(test_end_to_end SOURCES launcher/test_end_to_end.cpp X11)
add_dependencies(test_end_to_end vorn)

# The launcher in German and French, from the catalogues in the build tree;
# the screen holds the window at scale 2.
tharnax_add_launcher_test(test_translations SOURCES launcher/test_translations.cpp X11
    SCREEN 1600x1200x24)

# The dialogs as a player meets them, at scales up to 3 (the screen holds
# the window at 3), and the window on a screen too small for its scale.
tharnax_add_launcher_test(test_dialog_manners SOURCES launcher/test_dialog_manners.cpp X11
    SCREEN 2400x1800x24)
tharnax_add_launcher_test(test_screen_fit SOURCES launcher/test_screen_fit.cpp X11
    SCREEN 1920x1200x24)
