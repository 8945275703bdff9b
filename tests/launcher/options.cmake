# tests of the launcher: settings, command lines and the options dialog
tharnax_add_test(test_launch_settings SOURCES launcher/test_launch_settings.cpp
    LIBS launcher_plain LABELS launcher)
tharnax_add_launcher_test(test_options SOURCES launcher/test_options.cpp X11)
tharnax_add_launcher_test(test_shell_word SOURCES launcher/test_shell_word.cpp)
