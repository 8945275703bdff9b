// A small C++17 game: its identity and paths, an option of its own read
// back from the configuration, and the header's version.
#include <vorn.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    vorn_setgamename("tharnax", "1.4.0", "Tharnax C++ game");
    vorn_register_stdoptions();
    vorn_registeroption_as("level", 'l', "Start on this level", VORN_OPTION_REQUIRED_ARGUMENT);
    vorn_initialize(argc, argv, nullptr);

    std::string level = vorn_getconfig_str("level");
    std::printf("%s|%s|%s|level %s|%d.%d.%d\n", vorn_getgamedescription(), vorn_getdatapath(),
                vorn_getprefpath(), level.c_str(), VORN_VERSION_MAJOR, VORN_VERSION_MINOR,
                VORN_VERSION_PATCH);
    return 0;
}
