#include "vorn.h"

int vorn_demo = 0;

void vorn_isdemo(int flag)
{
    vorn_demo = flag;
}

const char *vorn_getarch(void)
{
    return "x86";
}
