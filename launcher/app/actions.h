// What the backdrop's ten buttons do, by index.
#pragma once

// Runs action index; an index outside 0 to 9 ends the launcher with 7.
void run_action(unsigned int index);
