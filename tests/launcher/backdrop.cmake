# tests of the backdrop window; screenshots land in the build tree's screenshots/.
# The screen holds the window at scale 2.
tharnax_add_launcher_test(test_backdrop SOURCES launcher/test_backdrop.cpp X11 SCREEN 1600x1200x24)
tharnax_add_launcher_test(test_xpm_file SOURCES launcher/test_xpm_file.cpp)
tharnax_add_launcher_test(test_scale SOURCES launcher/test_scale.cpp X11 SCREEN 1600x1200x24)
