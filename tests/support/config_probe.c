/* Plays a game at start-up: sets its identity, registers options when asked,
 * runs the library's start-up on its command line and prints what it got.
 *   PROBE_NAME         game name (default "tharnax"; "tharnax_demo" is a demo)
 *   PROBE_OWN_OPTIONS  register the standard options and two of its own
 *   PROBE_NULL_EXTRA   no extra usage text (default "1.4.0")
 *   PROBE_KEYS         comma-separated keys whose values are printed
 *   PROBE_WRITE        write the configuration to the preference directory
 *   PROBE_LOCALE       take the locale of the environment, as many games do */
#include "vorn.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *env_or(const char *name, const char *fallback)
{
    const char *value = getenv(name);
    return value ? value : fallback;
}

static void print_key(const char *key)
{
    const char *text = vorn_getconfig_str(key);
    const char *value = NULL;
    int present = vorn_getconfig_optstr(key, &value);
    printf("%s: str=%s%s%s bool=%d int=%d float=%g optstr=%d\n", key, text ? "[" : "",
           text ? text : "null", text ? "]" : "", vorn_getconfig_bool(key), vorn_getconfig_int(key),
           vorn_getconfig_float(key), present);
}

int main(int argc, char **argv)
{
    char keys[1024];
    char **rest;
    char *key;

    if (getenv("PROBE_LOCALE"))
        setlocale(LC_ALL, "");
    vorn_setgamename(env_or("PROBE_NAME", "tharnax"), "1.4.0", "Tharnax launcher for Linux");
    if (getenv("PROBE_OWN_OPTIONS")) {
        vorn_register_stdoptions();
        vorn_registeroption_as("resolution", 'r', "Screen resolution, as WIDTHxHEIGHT", 1);
        vorn_registeroption_as("joystick-device", 'j', "Use a joystick (device optional)", 2);
    }
    rest = vorn_initialize(argc, argv, getenv("PROBE_NULL_EXTRA") ? NULL : "1.4.0");

    strncpy(keys, env_or("PROBE_KEYS", ""), sizeof keys - 1);
    keys[sizeof keys - 1] = '\0';
    for (key = strtok(keys, ","); key; key = strtok(NULL, ","))
        print_key(key);
    if (getenv("PROBE_WRITE"))
        printf("written: %d\n", vorn_writeconfig(NULL));
    printf("args:");
    for (; *rest; rest++)
        printf(" <%s>", *rest);
    printf("\n");
    return 0;
}
