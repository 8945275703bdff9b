# tests of the launcher: options
tharnax_add_launcher_test(test_options SOURCES launcher/test_options.cpp X11)
tharnax_add_launcher_test(test_shell_word SOURCES launcher/test_shell_word.cpp)
