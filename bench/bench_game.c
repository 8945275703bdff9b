/* The smallest game: it sets its identity and runs the library's start-up,
 * which loads the userprofile.txt files, then ends. bench_ini times its
 * start with profiles of many keys. */
#include <stddef.h>
#include <vorn.h>

int main(int argc, char **argv)
{
    vorn_setgamename("tharnax", "1.4.0", "Tharnax for Linux");
    vorn_initialize(argc, argv, NULL);
    return vorn_getconfig_str("key0") ? 0 : 1;
}
