// The backdrop's buttons for screen readers and other assistive
// technologies: the painted buttons are pictures to GTK+, so the backdrop
// tells the accessibility toolkit (ATK) about them itself. Each is a push
// button named by its painted label, described by its tooltip, with its
// rectangle, its focus and the action "click", which does what a mouse click
// does. None of this exists until an assistive technology asks: without
// GTK+'s accessibility module nothing is set up at all.
#pragma once

// Makes the backdrop's accessible object the one that knows the buttons, and
// has it follow the focus. Before anything asks for it: before the
// interface is built.
void install_backdrop_accessible(void);
