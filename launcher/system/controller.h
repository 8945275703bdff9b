// Game controllers, through SDL2's game-controller API: the D-pad and the
// left stick point ways (with a dead zone and key-like repeat), and the
// buttons A, B, X, Y, Start and Back are pressed. What they do is not this
// file's business: the launcher fills in a table of what each one calls
// (the windows' navigation, and the legend of the buttons, which hears of
// controllers coming and going and being used).
//
// SDL is loaded and started only once the window has been painted, so that
// start-up does not wait for it, and is left out quietly when it cannot be
// loaded. While no controller is connected the launcher only looks for one
// once a second. A connected one is read 60 times a second while it is in
// use, and 20 times a second once it has been left alone for two seconds:
// every wake-up costs, and the first press after a rest may well wait a
// few milliseconds more.
#pragma once

#include "core/focus_move.h"

// What the controllers call; a member left null does nothing.
struct ControllerActions {
    // A direction pointed at, and again while it is held, as a key repeats;
    // repeats counts the moves of the same hold before this one.
    void (*move)(FocusMove move, int repeats);
    void (*press_a)(void);
    void (*release_a)(void);
    // A let go without its release counting: its controller went away.
    void (*drop_a)(void);
    void (*press_b)(void);
    void (*press_start)(void);
    void (*press_back)(void);
    void (*press_x)(void);
    void (*press_y)(void);
    // The number of controllers connected changed; one was used.
    void (*connected)(int count);
    void (*used)(void);
};

// The table the controllers call from now on (kept, not copied).
void set_controller_actions(const ControllerActions *actions);

// Loads SDL and starts looking for controllers shortly after the window's
// first paint.
void start_controllers_later(void);

// The controllers open now, and how often they are read, in milliseconds
// (0 before the start).
int open_controller_count(void);
int controller_poll_interval_ms(void);

// How often a connected controller is read in use and at rest, when it
// counts as at rest, and how often the launcher looks for one while none
// is connected; in milliseconds.
const int CONTROLLER_POLL_MS = 16;
const int CONTROLLER_REST_POLL_MS = 50;
const int CONTROLLER_REST_AFTER_MS = 2000;
const int CONTROLLER_WATCH_MS = 1000;
// The pause between the first paint and the start of SDL.
const int CONTROLLER_START_DELAY_MS = 100;
