// (being written)
#include "launcher.h"

void run_action(unsigned int) {}
