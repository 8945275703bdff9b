// The launcher's settings: one table, and the record read from, stored into
// and turned into a command line by walking it.
#include "core/launch_settings.h"
#include "core/i18n.h"
#include "core/shell_word.h"

#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char SECTION[] = "tharnax";
enum { NUMBER_SIZE = 32 };

// The keys in the order the settings file gets them; command_rank gives the
// order of the options. The dialog's fields follow the same rows.
constexpr LaunchSetting launch_setting_table[] = {
    {.key = "execmode",
     .kind = SETTING_PAIR,
     .default_value = "game",
     .widget = "opt_game",
     .second_value = "dedicated",
     .second_widget = "opt_dedicated",
     .number = &LaunchSettings::dedicated},
    {.key = "renderer",
     .kind = SETTING_PAIR,
     .default_value = "glide",
     .widget = "opt_glide",
     .second_value = "opengl",
     .second_widget = "opt_opengl",
     .option = " --rend_glide",
     .second_option = " --rend_opengl",
     .applies = APPLIES_TO_GAME,
     .command_rank = 11,
     .number = &LaunchSettings::opengl},
    {.key = "dedicatedcfg",
     .kind = SETTING_TEXT,
     .default_value = "Dedicated.cfg",
     .widget = "opt_dedicated_config",
     .option = " --dedicated ",
     .applies = APPLIES_TO_SERVER,
     .command_rank = 1,
     .text = &LaunchSettings::dedicated_config,
     .label_widget = "opts_dedicated_config_label",
     .suggestions = PATH_FIELD_GAME_CONFIG},
    {.key = "cdpath",
     .kind = SETTING_TEXT,
     .default_value = "",
     .widget = "opt_cdrom_path",
     .option = " --cdrom ",
     .switch_key = "cdrom",
     .command_rank = 8,
     .text = &LaunchSettings::cd_path,
     .label_widget = "opt_cdrom",
     .suggestions = PATH_FIELD_CDROM},
    {.key = "gspyfilepath",
     .kind = SETTING_TEXT,
     .default_value = "gamespy.cfg",
     .widget = "opt_gspyfile_path",
     .option = " --gspyfile ",
     .switch_key = "gspyfile",
     .command_rank = 10,
     .text = &LaunchSettings::gspy_file_path,
     .label_widget = "opt_gspyfile",
     .suggestions = PATH_FIELD_GAME_CONFIG},
    {.key = "gllibrarypath",
     .kind = SETTING_TEXT,
     .default_value = "/usr/lib/libGL.so",
     .widget = "opt_gllibrary_path",
     .option = " --gllibrary ",
     .applies = APPLIES_TO_GAME,
     .switch_key = "gllibrary",
     .command_rank = 12,
     .text = &LaunchSettings::gl_library_path,
     .label_widget = "opt_gllibrary",
     .suggestions = PATH_FIELD_GL_LIBRARY},
    {.key = "framecap",
     .kind = SETTING_WHOLE_NUMBER,
     .default_value = "30",
     .widget = "opt_framecap",
     .option = " --framecap ",
     .applies = APPLIES_TO_SERVER,
     .command_rank = 2,
     .maximum = 1000,
     .number = &LaunchSettings::frame_cap},
    {.key = "rocknrideport",
     .kind = SETTING_WHOLE_NUMBER,
     .default_value = "0",
     .widget = "opt_rocknride_port",
     .option = " --rocknride ",
     .switch_key = "rocknride",
     .command_rank = 7,
     .maximum = 65535,
     .number = &LaunchSettings::rocknride_port},
    {.key = "deadzoneval",
     .kind = SETTING_TENTHS,
     .default_value = "0.0",
     .widget = "opt_deadzone_value",
     .option = " --deadzone0 ",
     .switch_key = "deadzone",
     .command_rank = 9,
     .maximum = 1000,
     .number = &LaunchSettings::dead_zone_tenths},
    {.key = "nosound",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_nosound",
     .option = " --nosound",
     .command_rank = 3,
     .number = &LaunchSettings::nosound},
    {.key = "nointro",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_nointro",
     .option = " --nointro",
     .command_rank = 6,
     .number = &LaunchSettings::nointro},
    {.key = "nocdrom",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_nocdrom",
     .option = " --nocdrom",
     .command_rank = 4,
     .number = &LaunchSettings::nocdrom},
    {.key = "nomousegrab",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_nomousegrab",
     .option = " --nomousegrab",
     .command_rank = 5,
     .number = &LaunchSettings::nomousegrab},
    {.key = "rocknride",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_rocknride",
     .number = &LaunchSettings::rocknride},
    {.key = "cdrom",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_cdrom",
     .number = &LaunchSettings::cdrom},
    {.key = "deadzone",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_deadzone",
     .number = &LaunchSettings::deadzone},
    {.key = "gspyfile",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_gspyfile",
     .number = &LaunchSettings::gspyfile},
    {.key = "gllibrary",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_gllibrary",
     .applies = APPLIES_TO_GAME,
     .number = &LaunchSettings::gllibrary},
    {.key = "windowed",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_windowed",
     .option = " --windowed",
     .applies = APPLIES_TO_OPENGL_GAME,
     .command_rank = 13,
     .number = &LaunchSettings::windowed},
    {.key = "nomultitexture",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_nomultitexture",
     .option = " --nomultitexture",
     .applies = APPLIES_TO_OPENGL_GAME,
     .command_rank = 15,
     .number = &LaunchSettings::nomultitexture},
    {.key = "nopackedpixels",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_nopackedpixels",
     .option = " --nopackedpixels",
     .applies = APPLIES_TO_OPENGL_GAME,
     .command_rank = 16,
     .number = &LaunchSettings::nopackedpixels},
    {.key = "glfog",
     .kind = SETTING_SWITCH,
     .default_value = "n",
     .widget = "opt_glfog",
     .option = " --glfog",
     .applies = APPLIES_TO_OPENGL_GAME,
     .command_rank = 14,
     .number = &LaunchSettings::glfog},
};

const int LAUNCH_SETTING_COUNT = sizeof launch_setting_table / sizeof launch_setting_table[0];

constexpr bool same_text(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

constexpr const LaunchSetting *row_of_key(const char *key)
{
    for (const LaunchSetting &row : launch_setting_table)
        if (same_text(row.key, key))
            return &row;
    return NULL;
}

/* Each row has the field its kind needs and no other, a value's switch is a
 * switch of the table, only a text names a label or offers paths, and a pair
 * has both its texts and buttons. */
constexpr bool rows_are_whole()
{
    for (const LaunchSetting &row : launch_setting_table) {
        bool text = row.kind == SETTING_TEXT;
        if (!row.key || !row.default_value || !row.widget || (row.text != NULL) != text ||
            (row.number != NULL) == text)
            return false;
        if (!text && (row.label_widget || row.suggestions != PATH_FIELD_OTHER))
            return false;
        if ((row.kind == SETTING_PAIR) != (row.second_value != NULL && row.second_widget != NULL))
            return false;
        if (row.switch_key &&
            (!row_of_key(row.switch_key) || row_of_key(row.switch_key)->kind != SETTING_SWITCH))
            return false;
    }
    return true;
}
static_assert(rows_are_whole(), "every row of the settings table is whole");

/* ---- the record's fields ---- */

const LaunchSetting *find_launch_setting(const char *key)
{
    for (const LaunchSetting &row : launch_setting_table)
        if (strcmp(row.key, key) == 0)
            return &row;
    return NULL;
}

const LaunchSetting *find_setting_of_widget(const char *widget)
{
    for (const LaunchSetting &row : launch_setting_table)
        if (widget && (strcmp(row.widget, widget) == 0 ||
                       (row.second_widget && strcmp(row.second_widget, widget) == 0)))
            return &row;
    return NULL;
}

int setting_decides_others(const LaunchSetting *row)
{
    if (row->kind == SETTING_PAIR)
        return 1;
    for (const LaunchSetting &other : launch_setting_table)
        if (other.switch_key && strcmp(other.switch_key, row->key) == 0)
            return 1;
    return 0;
}

int *setting_number(LaunchSettings *settings, const LaunchSetting *row)
{
    return &(settings->*row->number);
}

int setting_number(const LaunchSettings *settings, const LaunchSetting *row)
{
    return settings->*row->number;
}

char *setting_text(LaunchSettings *settings, const LaunchSetting *row)
{
    return settings->*row->text;
}

const char *setting_text(const LaunchSettings *settings, const LaunchSetting *row)
{
    return settings->*row->text;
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
                    _("tharnaxlaunch: the setting %s=%s is neither \"%s\" nor \"%s\"; using "
                      "\"%s\"\n"),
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
    char value[SETTING_TEXT_SIZE];
    settings_defaults(settings);
    for (const LaunchSetting &row : launch_setting_table) {
        const char *stored = vorn_getinistring(file, SECTION, row.key);
        if (stored)
            set_from_stored(settings, &row, trimmed(stored, value));
    }
}

/* ---- storing ---- */

/* The stored form of a row's value, into buf. */
static const char *setting_stored_form(const LaunchSettings *settings, const LaunchSetting *row,
                                       char *buf, size_t size)
{
    int number = row->kind == SETTING_TEXT ? 0 : setting_number(settings, row);
    switch (row->kind) {
    case SETTING_PAIR:
        snprintf(buf, size, "%s", number ? row->second_value : row->default_value);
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
    char value[SETTING_TEXT_SIZE];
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
    IniFile *trial = vorn_creatememinifile(0); // on no disk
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
