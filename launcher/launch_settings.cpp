// The launcher's settings: one table, and the record read from, stored into
// and turned into a command line by walking it.
#include "launch_settings.h"
#include "shell_word.h"

#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char SECTION[] = "tharnax";
// Opens as an empty file: values are tried there before the real file
// takes any, so that a refused one leaves it untouched.
static const char EMPTY_FILE[] = "/dev/null";

enum { NUMBER_SIZE = 32 };

#define FIELD(name) offsetof(LaunchSettings, name)

// The keys in the order the settings file gets them; command_rank gives the
// order of the options. The dialog's fields follow the same rows.
const LaunchSetting launch_setting_table[] = {
    // key, kind, default, widget, second value, second widget,
    // option, second option, applies, switch, rank, minimum, maximum, field, label
    {"execmode", SETTING_PAIR, "game", "opt_game", "dedicated", "opt_dedicated", NULL, NULL,
     APPLIES_ALWAYS, NULL, 0, 0, 1, FIELD(dedicated), NULL},
    {"renderer", SETTING_PAIR, "glide", "opt_glide", "opengl", "opt_opengl", " --rend_glide",
     " --rend_opengl", APPLIES_TO_GAME, NULL, 11, 0, 1, FIELD(opengl), NULL},
    {"dedicatedcfg", SETTING_TEXT, "Dedicated.cfg", "opt_dedicated_config", NULL, NULL,
     " --dedicated ", NULL, APPLIES_TO_SERVER, NULL, 1, 0, 0, FIELD(dedicated_config), "opts_dedicated_config_label"},
    {"cdpath", SETTING_TEXT, "", "opt_cdrom_path", NULL, NULL, " --cdrom ", NULL, APPLIES_ALWAYS,
     "cdrom", 8, 0, 0, FIELD(cd_path), "opt_cdrom"},
    {"gspyfilepath", SETTING_TEXT, "gamespy.cfg", "opt_gspyfile_path", NULL, NULL, " --gspyfile ",
     NULL, APPLIES_ALWAYS, "gspyfile", 10, 0, 0, FIELD(gspy_file_path), "opt_gspyfile"},
    {"gllibrarypath", SETTING_TEXT, "/usr/lib/libGL.so", "opt_gllibrary_path", NULL, NULL,
     " --gllibrary ", NULL, APPLIES_TO_GAME, "gllibrary", 12, 0, 0, FIELD(gl_library_path), "opt_gllibrary"},
    {"framecap", SETTING_WHOLE_NUMBER, "30", "opt_framecap", NULL, NULL, " --framecap ", NULL,
     APPLIES_TO_SERVER, NULL, 2, 0, 1000, FIELD(frame_cap), NULL},
    {"rocknrideport", SETTING_WHOLE_NUMBER, "0", "opt_rocknride_port", NULL, NULL, " --rocknride ",
     NULL, APPLIES_ALWAYS, "rocknride", 7, 0, 65535, FIELD(rocknride_port), NULL},
    {"deadzoneval", SETTING_TENTHS, "0.0", "opt_deadzone_value", NULL, NULL, " --deadzone0 ", NULL,
     APPLIES_ALWAYS, "deadzone", 9, 0, 1000, FIELD(dead_zone_tenths), NULL},
    {"nosound", SETTING_SWITCH, "n", "opt_nosound", NULL, NULL, " --nosound", NULL, APPLIES_ALWAYS,
     NULL, 3, 0, 1, FIELD(nosound), NULL},
    {"nointro", SETTING_SWITCH, "n", "opt_nointro", NULL, NULL, " --nointro", NULL, APPLIES_ALWAYS,
     NULL, 6, 0, 1, FIELD(nointro), NULL},
    {"nocdrom", SETTING_SWITCH, "n", "opt_nocdrom", NULL, NULL, " --nocdrom", NULL, APPLIES_ALWAYS,
     NULL, 4, 0, 1, FIELD(nocdrom), NULL},
    {"nomousegrab", SETTING_SWITCH, "n", "opt_nomousegrab", NULL, NULL, " --nomousegrab", NULL,
     APPLIES_ALWAYS, NULL, 5, 0, 1, FIELD(nomousegrab), NULL},
    {"rocknride", SETTING_SWITCH, "n", "opt_rocknride", NULL, NULL, NULL, NULL, APPLIES_ALWAYS,
     NULL, 0, 0, 1, FIELD(rocknride), NULL},
    {"cdrom", SETTING_SWITCH, "n", "opt_cdrom", NULL, NULL, NULL, NULL, APPLIES_ALWAYS, NULL, 0, 0,
     1, FIELD(cdrom), NULL},
    {"deadzone", SETTING_SWITCH, "n", "opt_deadzone", NULL, NULL, NULL, NULL, APPLIES_ALWAYS, NULL,
     0, 0, 1, FIELD(deadzone), NULL},
    {"gspyfile", SETTING_SWITCH, "n", "opt_gspyfile", NULL, NULL, NULL, NULL, APPLIES_ALWAYS, NULL,
     0, 0, 1, FIELD(gspyfile), NULL},
    {"gllibrary", SETTING_SWITCH, "n", "opt_gllibrary", NULL, NULL, NULL, NULL, APPLIES_TO_GAME,
     NULL, 0, 0, 1, FIELD(gllibrary), NULL},
    {"windowed", SETTING_SWITCH, "n", "opt_windowed", NULL, NULL, " --windowed", NULL,
     APPLIES_TO_OPENGL_GAME, NULL, 13, 0, 1, FIELD(windowed), NULL},
    {"nomultitexture", SETTING_SWITCH, "n", "opt_nomultitexture", NULL, NULL, " --nomultitexture",
     NULL, APPLIES_TO_OPENGL_GAME, NULL, 15, 0, 1, FIELD(nomultitexture), NULL},
    {"nopackedpixels", SETTING_SWITCH, "n", "opt_nopackedpixels", NULL, NULL, " --nopackedpixels",
     NULL, APPLIES_TO_OPENGL_GAME, NULL, 16, 0, 1, FIELD(nopackedpixels), NULL},
    {"glfog", SETTING_SWITCH, "n", "opt_glfog", NULL, NULL, " --glfog", NULL,
     APPLIES_TO_OPENGL_GAME, NULL, 14, 0, 1, FIELD(glfog), NULL},
};

const int LAUNCH_SETTING_COUNT = sizeof launch_setting_table / sizeof launch_setting_table[0];

/* ---- the record's fields ---- */

const LaunchSetting *find_launch_setting(const char *key)
{
    for (const LaunchSetting &row : launch_setting_table)
        if (strcmp(row.key, key) == 0)
            return &row;
    return NULL;
}

int *setting_number(LaunchSettings *settings, const LaunchSetting *row)
{
    return (int *)((char *)settings + row->field);
}

int setting_number(const LaunchSettings *settings, const LaunchSetting *row)
{
    return *(const int *)((const char *)settings + row->field);
}

char *setting_text(LaunchSettings *settings, const LaunchSetting *row)
{
    return (char *)settings + row->field;
}

const char *setting_text(const LaunchSettings *settings, const LaunchSetting *row)
{
    return (const char *)settings + row->field;
}

int setting_applies(const LaunchSettings *settings, const LaunchSetting *row)
{
    if (row->switch_key && !setting_number(settings, find_launch_setting(row->switch_key)))
        return 0;
    switch (row->applies) {
    case APPLIES_ALWAYS: return 1;
    case APPLIES_TO_SERVER: return settings->dedicated;
    case APPLIES_TO_GAME: return !settings->dedicated;
    case APPLIES_TO_OPENGL_GAME: return !settings->dedicated && settings->opengl;
    }
    return 0;
}

/* ---- numbers in their stored forms ---- */

/* A stored number as the dialog's spin button takes it: the text's leading
 * number (none is 0) in single precision, held within the row's range; a
 * whole number cut toward zero, tenths rounded to the nearest as "%.1f"
 * rounds. The dot is the decimal point whatever the program's locale. */
static int parse_number(const char *text, const LaunchSetting *row)
{
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    float value = (float)(c_locale ? strtod_l(text, NULL, c_locale) : strtod(text, NULL));
    int scale = row->kind == SETTING_TENTHS ? 10 : 1;
    double low = (double)row->minimum / scale, high = (double)row->maximum / scale;
    double held = value < low ? low : value > high ? high : (double)value; // NaN stays NaN
    if (held != held)
        held = low;
    // A float times ten is exact in a double, so the halfway cases round as printf does.
    return row->kind == SETTING_TENTHS ? (int)nearbyint(held * 10) : (int)held;
}

/* Tenths as "1.5", "-0.5": formatted by hand, so no locale puts a comma. */
static void format_tenths(int tenths, char *buf, size_t size)
{
    unsigned magnitude = tenths < 0 ? 0u - (unsigned)tenths : (unsigned)tenths;
    snprintf(buf, size, "%s%u.%u", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
}

/* ---- reading ---- */

static void copy_text(char *to, const char *from)
{
    snprintf(to, SETTING_TEXT_SIZE, "%s", from); // a longer text keeps its first 1023 bytes
}

/* A value as stored: its trailing spaces are not part of it. */
static const char *trimmed(const char *value, char *buf)
{
    copy_text(buf, value);
    size_t length = strlen(buf);
    while (length > 0 && buf[length - 1] == ' ')
        buf[--length] = '\0';
    return buf;
}

/* Sets a row's field from its stored form. */
static void set_from_stored(LaunchSettings *settings, const LaunchSetting *row, const char *value)
{
    switch (row->kind) {
    case SETTING_PAIR:
        if (strcmp(value, row->default_value) == 0) {
            *setting_number(settings, row) = 0;
        } else if (strcmp(value, row->second_value) == 0) {
            *setting_number(settings, row) = 1;
        } else {
            // A hand-edited file: the pair's first text, which the next OK stores.
            fprintf(stderr,
                    "tharnaxlaunch: the setting %s=%s is neither \"%s\" nor \"%s\"; using "
                    "\"%s\"\n",
                    row->key, value, row->default_value, row->second_value, row->default_value);
            *setting_number(settings, row) = 0;
        }
        break;
    case SETTING_SWITCH: *setting_number(settings, row) = strcmp(value, "y") == 0; break;
    case SETTING_TEXT: copy_text(setting_text(settings, row), value); break;
    case SETTING_WHOLE_NUMBER:
    case SETTING_TENTHS: *setting_number(settings, row) = parse_number(value, row); break;
    }
}

void settings_defaults(LaunchSettings *settings)
{
    memset(settings, 0, sizeof *settings);
    for (const LaunchSetting &row : launch_setting_table)
        set_from_stored(settings, &row, row.default_value);
}

void settings_read(IniFile *file, LaunchSettings *settings)
{
    static char value[SETTING_TEXT_SIZE];
    settings_defaults(settings);
    for (const LaunchSetting &row : launch_setting_table) {
        const char *stored = vorn_getinistring(file, SECTION, row.key);
        if (stored)
            set_from_stored(settings, &row, trimmed(stored, value));
    }
}

/* ---- storing ---- */

const char *setting_stored_form(const LaunchSettings *settings, const LaunchSetting *row,
                                char *buf, size_t size)
{
    int number = row->kind == SETTING_TEXT ? 0 : setting_number(settings, row);
    switch (row->kind) {
    case SETTING_PAIR: snprintf(buf, size, "%s", number ? row->second_value : row->default_value);
        break;
    case SETTING_SWITCH: snprintf(buf, size, "%s", number ? "y" : "n"); break;
    case SETTING_TEXT: snprintf(buf, size, "%s", setting_text(settings, row)); break;
    case SETTING_WHOLE_NUMBER: snprintf(buf, size, "%d", number); break;
    case SETTING_TENTHS: format_tenths(number, buf, size); break;
    }
    return buf;
}

/* Puts every value that differs from what compare_with holds into file;
 * returns the first key refused. */
static const char *put_all(IniFile *file, const LaunchSettings *settings, IniFile *compare_with)
{
    static char value[SETTING_TEXT_SIZE];
    for (const LaunchSetting &row : launch_setting_table) {
        setting_stored_form(settings, &row, value, sizeof value);
        const char *stored = vorn_getinistring(compare_with, SECTION, row.key);
        if (stored && strcmp(stored, value) == 0)
            continue;
        if (!vorn_putinistring(file, SECTION, row.key, value))
            return row.key;
    }
    return NULL;
}

const char *settings_store(IniFile *file, const LaunchSettings *settings)
{
    // Tried on an empty file first: the store's own rules decide, and a
    // refusal comes before the real file has changed.
    IniFile *trial = vorn_openinifile_internal(EMPTY_FILE, 0);
    const char *refused = trial ? put_all(trial, settings, file) : NULL;
    vorn_closeinifile(trial);
    return refused ? refused : put_all(file, settings, file);
}

/* ---- the command line ---- */

int build_launch_command(const LaunchSettings *settings, const char *game_path, char *buf,
                         size_t size)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    int fits = append_shell_word(buf, size, game_path);
    char value[SETTING_TEXT_SIZE];
    for (int rank = 1; fits && rank <= LAUNCH_SETTING_COUNT; rank++) {
        for (const LaunchSetting &row : launch_setting_table) {
            if (row.command_rank != rank || !setting_applies(settings, &row))
                continue;
            switch (row.kind) {
            case SETTING_PAIR:
                fits = append_text(buf, size,
                                   setting_number(settings, &row) ? row.second_option : row.option);
                break;
            case SETTING_SWITCH:
                if (setting_number(settings, &row))
                    fits = append_text(buf, size, row.option);
                break;
            case SETTING_TEXT:
            case SETTING_WHOLE_NUMBER:
            case SETTING_TENTHS:
                // A text is one word, whatever it holds; a number needs no quotes.
                setting_stored_form(settings, &row, value, sizeof value);
                fits = append_text(buf, size, row.option) &&
                       (row.kind == SETTING_TEXT ? append_shell_word(buf, size, value)
                                                 : append_text(buf, size, value));
                break;
            }
        }
    }
    if (!fits)
        buf[0] = '\0'; // never cut: a cut line would start something else
    return fits;
}
