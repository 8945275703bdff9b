// The focused button's tooltip, for the keyboard and game controllers: when
// the focus mark rests on a button for the toolkit's tooltip delay, the
// button's tooltip shows at the button, as the pointer's would.
#pragma once

// The focus now rests on button index (-1: the mark is hidden): any tooltip
// shown goes, and the button's comes after the delay.
void rest_focus_tooltip(int index);
// Hides the tooltip and forgets the wait.
void hide_focus_tooltip(void);
