// What the backdrop's ten buttons do: the action the buttons' table gives
// each of them (core/buttons.h).
#pragma once

// Runs the action of button index; an index outside the table ends the
// launcher with 7.
void run_action(unsigned int index);
