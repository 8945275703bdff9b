// Where a move of the focus leads over the backdrop's buttons, from the
// buttons' table alone.
#pragma once

#include "core/focus_move.h"

// The button that a move from button from reaches, or -1 when none lies
// that way. Tab and Shift+Tab go through the table in its order and wrap
// around. An arrow's candidates start beyond the focused button's edge on
// that side; the nearest is the one with the smallest gap that way plus
// twice the gap sideways (none where the two overlap), the first in the
// table's order on a tie.
int button_for_move(int from, FocusMove move);
