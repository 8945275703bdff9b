// (being written)
#include "launcher.h"

char launch_command[LAUNCH_COMMAND_SIZE];

void load_options(void) {}

void save_options(void) {}
