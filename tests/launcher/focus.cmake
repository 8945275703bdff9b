# tests of the launcher without a mouse: the keyboard's focus over the
# buttons (screenshots of its mark in the build tree's screenshots/; the
# screen holds the window at scale 2), a controller's held directions, and
# SDL's virtual game controller driving the launcher.
tharnax_add_launcher_test(test_focus SOURCES launcher/test_focus.cpp X11 SCREEN 1600x1200x24)
tharnax_add_launcher_test(test_held_direction SOURCES launcher/test_held_direction.cpp)
tharnax_add_launcher_test(test_controller SOURCES launcher/test_controller.cpp X11
    SCREEN 1600x1200x24)
pkg_check_modules(SDL2_FOR_TESTS REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(test_controller PRIVATE PkgConfig::SDL2_FOR_TESTS)
# What the on-screen keyboard offers for the path fields, without a display.
tharnax_add_launcher_test(test_path_suggestions SOURCES launcher/test_path_suggestions.cpp)
