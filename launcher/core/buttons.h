// The backdrop's ten buttons, in one table: everything else that goes by
// button (the pictures loaded, the hit test, the focus's order and moves,
// the tooltips, the names a screen reader says, what a click does, what
// the controller's Start and Back press, the painted pictures that
// tools/make-pixmaps writes) is taken from it. A new button is a new id and
// a new row.
#pragma once

// The buttons in the table's order, which is also the focus's Tab order.
enum ButtonId {
    BUTTON_PLAY,
    BUTTON_SETUP,
    BUTTON_UPDATES,
    BUTTON_README,
    BUTTON_FAQ,
    BUTTON_UNINSTALL,
    BUTTON_OMBRIX,
    BUTTON_VORN,
    BUTTON_YVREL,
    BUTTON_QUIT,
    BUTTON_COUNT
};

// What pressing a button does (the launcher's actions run it).
enum ButtonAction {
    ACTION_PLAY,      // starts the game with the settings in use
    ACTION_SETUP,     // opens the options dialog
    ACTION_OPEN_PAGE, // opens the row's web page
    ACTION_README,    // opens the installed game's README
    ACTION_UNINSTALL, // runs the game's uninstall script after two questions
    ACTION_QUIT,      // ends the launcher
};

// A rectangle of the backdrop at scale 1, in its pixels.
struct ButtonRect {
    int x, y, width, height;
};

struct Button {
    ButtonId id;
    // The pictures' name: "<pictures>.xpm", "<pictures>m.xpm" with the
    // pointer over it, "<pictures>d.xpm" pressed.
    const char *pictures;
    ButtonRect rect;
    const char *tooltip; // what it does, in a line (translated where shown)
    const char *name;    // its painted label, as a screen reader says it
    ButtonAction action;
    const char *page = nullptr; // the web page of ACTION_OPEN_PAGE
    // Its place in the order the pictures are loaded, which decides which
    // missing picture is reported first.
    int load_rank;
};

// Indexed by ButtonId.
extern const Button button_table[];

// What the controller's Start and Back buttons press in the main window.
const ButtonId START_BUTTON = BUTTON_PLAY;
const ButtonId BACK_BUTTON = BUTTON_SETUP;

// A button's tooltip and name in the player's language; null for an index
// outside the table.
const char *button_tooltip(int index);
const char *button_name(int index);

// The button whose pictures are loaded rank-th.
ButtonId button_loaded(int rank);
