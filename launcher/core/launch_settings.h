// The player's choices for starting the game, as a plain record: read from
// section "tharnax" of the settings file, stored back into it, and turned
// into the game's command line. One table describes every setting: its key,
// kind, default, its field of the record, the options dialog's widget for
// it, the option it gives the game and when that applies, and what the
// on-screen keyboard offers for a path. Nothing here knows the toolkit, so
// all of it is tested without a display.
#pragma once

#include <stddef.h>

#include "vorn.h"

enum {
    SETTING_TEXT_SIZE = 1024,  // a stored text: at most 1023 bytes
    LAUNCH_COMMAND_SIZE = 1024 // the whole command line, with its terminator
};

struct LaunchSettings {
    int dedicated; // execmode: a dedicated server rather than the game
    int opengl;    // renderer: OpenGL rather than Glide
    // Texts are kept byte for byte, whatever their encoding.
    char dedicated_config[SETTING_TEXT_SIZE];
    char cd_path[SETTING_TEXT_SIZE];
    char gspy_file_path[SETTING_TEXT_SIZE];
    char gl_library_path[SETTING_TEXT_SIZE];
    int frame_cap;
    int rocknride_port;
    int dead_zone_tenths; // the dead zone in tenths: 15 is 1.5
    int nosound, nointro, nocdrom, nomousegrab;
    int rocknride, cdrom, deadzone, gspyfile, gllibrary;
    int windowed, nomultitexture, nopackedpixels, glfog;
};

enum SettingKind {
    SETTING_PAIR,         // one of two texts: the field is 0 for the first, 1 for the second
    SETTING_SWITCH,       // "y" or "n"
    SETTING_TEXT,         // any text
    SETTING_WHOLE_NUMBER, // "%d"; a stored fraction is cut toward zero
    SETTING_TENTHS,       // one decimal, "1.5", with a dot whatever the locale
};

// What the on-screen keyboard offers for a text setting's field.
enum PathField {
    PATH_FIELD_OTHER, // nothing is offered
    PATH_FIELD_CDROM,
    PATH_FIELD_GL_LIBRARY,    // the renderer's library: OpenGL's,
    PATH_FIELD_GLIDE_LIBRARY, // or Glide's
    PATH_FIELD_GAME_CONFIG,
};

// When a setting's option reaches the command line.
enum SettingApplies {
    APPLIES_ALWAYS,
    APPLIES_TO_SERVER,      // a dedicated server only
    APPLIES_TO_GAME,        // the game only
    APPLIES_TO_OPENGL_GAME, // the game with OpenGL only
};

// A row; what a row leaves out is null, 0 or APPLIES_ALWAYS.
struct LaunchSetting {
    const char *key = NULL;
    SettingKind kind = SETTING_SWITCH;
    const char *default_value = NULL; // as stored; for a pair, the first text
    const char *widget = NULL;        // the dialog's field; for a pair, the first text's button
    // For a pair: the second text and its button.
    const char *second_value = NULL;
    const char *second_widget = NULL;
    // What the option adds: "option" then, for a value, the value (a text
    // as one shell word); for a pair, "option" for the first text and
    // "second_option" for the second. Null: nothing of its own.
    const char *option = NULL;
    const char *second_option = NULL;
    SettingApplies applies = APPLIES_ALWAYS;
    // A value's switch: the value is given, and its field usable, only
    // while that switch is on.
    const char *switch_key = NULL;
    int command_rank = 0;         // where the option goes on the command line, from 1
    int minimum = 0, maximum = 0; // a number is held within (tenths: in tenths)
    // The record's field: a number for pairs, switches and numbers, a text
    // for texts; the row has the one its kind needs.
    int LaunchSettings::*number = NULL;
    char (LaunchSettings::*text)[SETTING_TEXT_SIZE] = NULL;
    const char *label_widget = NULL; // the widget whose label names a text's field
    PathField suggestions = PATH_FIELD_OTHER;
};

// Every setting, in the order the settings file gets its keys.
extern const LaunchSetting launch_setting_table[];
extern const int LAUNCH_SETTING_COUNT;

// The row of a key, or null.
const LaunchSetting *find_launch_setting(const char *key);
// The row whose field in the options dialog is the widget of that name (for
// a pair, either button), or null.
const LaunchSetting *find_setting_of_widget(const char *widget);
// Whether other fields become usable or not with this one: a pair (the mode,
// the renderer) or a value's switch.
int setting_decides_others(const LaunchSetting *row);
// The record's field of a row.
int *setting_number(LaunchSettings *settings, const LaunchSetting *row);
int setting_number(const LaunchSettings *settings, const LaunchSetting *row);
char *setting_text(LaunchSettings *settings, const LaunchSetting *row);
const char *setting_text(const LaunchSettings *settings, const LaunchSetting *row);
// Whether a row's option applies to the settings (mode, renderer and its
// switch), which is also when its field in the dialog can be changed.
int setting_applies(const LaunchSettings *settings, const LaunchSetting *row);

// Every setting at its default.
void settings_defaults(LaunchSettings *settings);

// Reads every setting from section "tharnax"; a missing key gives its
// default. The file is never changed. A pair holding neither of its texts
// gives the first, said on standard error.
void settings_read(IniFile *file, LaunchSettings *settings);

// Stores every setting into section "tharnax" in the stored forms; a key
// that already holds the same value is left as it is. Returns null, or the
// first key whose value the file cannot hold; then nothing was changed.
const char *settings_store(IniFile *file, const LaunchSettings *settings);

// The game's command line: game_path, then the options that apply, each
// value one shell word. Returns 0, with buf empty, when it does not fit.
int build_launch_command(const LaunchSettings *settings, const char *game_path, char *buf,
                         size_t size);
