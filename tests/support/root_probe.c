/* Installed set-user-id root by the tests and run as an unprivileged user:
 * prints the effective user id after each step of root holds. */
#include "vorn.h"

#include <stdio.h>
#include <unistd.h>

int main(void)
{
    printf("euid %d\n", (int)geteuid());
    vorn_releaseroot(); /* what the library's start-up does first */
    printf("release %d\n", (int)geteuid());
    vorn_acquireroot();
    vorn_acquireroot();
    vorn_releaseroot();
    printf("acquire acquire release %d\n", (int)geteuid());
    vorn_releaseroot();
    printf("release %d\n", (int)geteuid());
    vorn_releaseroot();
    printf("release %d\n", (int)geteuid());
    vorn_acquireroot();
    printf("acquire %d\n", (int)geteuid());
    return 0;
}
