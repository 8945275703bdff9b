# tests of the launcher: actions
tharnax_add_launcher_test(test_actions SOURCES launcher/test_actions.cpp X11)
