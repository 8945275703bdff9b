# tests of the backdrop window; screenshots land in the build tree's screenshots/
tharnax_add_launcher_test(test_backdrop SOURCES launcher/test_backdrop.cpp X11)
tharnax_add_launcher_test(test_xpm_file SOURCES launcher/test_xpm_file.cpp)
