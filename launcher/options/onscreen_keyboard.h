// The on-screen keyboard, with which a game controller fills the options
// dialog's text fields: a window over the dialog, in the dialog's own look
// and font, with the field's text, paths to choose from (path_suggestions.h)
// above a grid of keys: the letters, the digits, the characters paths need
// (/ . - _ ~), Space, Backspace, Shift and Done.
//
// The D-pad, the left stick and the arrow keys move over the keys; A and
// Return press the key; X deletes the last character, Y types a space;
// Start and Done put the text into the field; B and Escape leave the field
// as it was. A printable key of a real keyboard types itself. The window
// is made the first time it opens.
#pragma once

#include "core/focus_move.h"
#include "core/path_suggestions.h"

#include <gtk/gtk.h>

// Opens the keyboard for a text field of the options dialog, with its text.
void open_onscreen_keyboard(GtkWidget *entry);

// The keyboard's window while it shows, else NULL.
GtkWidget *shown_onscreen_keyboard(void);

// A move over the keys: up from the top row reaches the suggestions.
void onscreen_keyboard_move(FocusMove move);
// The focused key pressed (A): at once, so that quick presses all count.
void onscreen_keyboard_press(void);
// The last character deleted (X), a space typed (Y).
void onscreen_keyboard_delete(void);
void onscreen_keyboard_space(void);
// The text put into the field (Start, Done), or dropped (B, Escape).
void onscreen_keyboard_keep(void);
void onscreen_keyboard_drop(void);

// What the keyboard shows: the text being edited, and the label of the key
// or suggestion that has the focus ("" when none has).
const char *onscreen_keyboard_text(void);
const char *onscreen_keyboard_focused_key(void);
// The paths it offers now.
int onscreen_keyboard_suggestion_count(void);
const char *onscreen_keyboard_suggestion(int index);

// Where the suggestions are looked for; NULL for this system's places. The
// places must outlive the keyboard's use.
void set_suggestion_places(const SuggestionPlaces *places);
