// The focused button's tooltip, for the keyboard and game controllers: when
// the focus mark rests on a button for the toolkit's tooltip delay, the
// button's tooltip shows at the button, as the pointer's would.
#pragma once

// Has the tooltip follow the focus: when it rests on a button, any tooltip
// shown goes and the button's comes after the delay.
void install_focus_tooltip(void);

// Hides the tooltip and forgets the wait.
void hide_focus_tooltip(void);
