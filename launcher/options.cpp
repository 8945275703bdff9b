// The options dialog: the player's choices for starting the game, kept in
// section "tharnax" of the settings file, shown in the dialog with the
// fields that do not apply greyed out, and turned into the game's command
// line, launch_command.
#include "launcher.h"
#include "shell_word.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

char launch_command[LAUNCH_COMMAND_SIZE];
int launch_dedicated_server;

static const char SECTION[] = "tharnax";

enum { SETTING_SIZE = 1024, NUMBER_SIZE = 30, PATH_BUFFER_SIZE = 4096 };

/* ---- the settings, in the order they are loaded ---- */

enum SettingKind { RADIO_PAIR, ENTRY, SPIN, TOGGLE };

struct Setting {
    SettingKind kind;
    const char *key;
    const char *widget;
    const char *default_value; // for a radio pair: the first button's value
    const char *second_widget; // radio pairs only
    const char *second_value;
};

// The mode pair's handlers must run before the renderer pair's, and both
// before the toggles', for the dialog's fields to end up sensitive as they should.
static const Setting settings[] = {
    {RADIO_PAIR, "execmode", "opt_game", "game", "opt_dedicated", "dedicated"},
    {RADIO_PAIR, "renderer", "opt_glide", "glide", "opt_opengl", "opengl"},
    {ENTRY, "dedicatedcfg", "opt_dedicated_config", "Dedicated.cfg", NULL, NULL},
    {ENTRY, "cdpath", "opt_cdrom_path", "", NULL, NULL},
    {ENTRY, "gspyfilepath", "opt_gspyfile_path", "gamespy.cfg", NULL, NULL},
    {ENTRY, "gllibrarypath", "opt_gllibrary_path", "/usr/lib/libGL.so", NULL, NULL},
    {SPIN, "framecap", "opt_framecap", "30", NULL, NULL},
    {SPIN, "rocknrideport", "opt_rocknride_port", "0", NULL, NULL},
    {SPIN, "deadzoneval", "opt_deadzone_value", "0.0", NULL, NULL},
    {TOGGLE, "nosound", "opt_nosound", "n", NULL, NULL},
    {TOGGLE, "nointro", "opt_nointro", "n", NULL, NULL},
    {TOGGLE, "nocdrom", "opt_nocdrom", "n", NULL, NULL},
    {TOGGLE, "nomousegrab", "opt_nomousegrab", "n", NULL, NULL},
    {TOGGLE, "rocknride", "opt_rocknride", "n", NULL, NULL},
    {TOGGLE, "cdrom", "opt_cdrom", "n", NULL, NULL},
    {TOGGLE, "deadzone", "opt_deadzone", "n", NULL, NULL},
    {TOGGLE, "gspyfile", "opt_gspyfile", "n", NULL, NULL},
    {TOGGLE, "gllibrary", "opt_gllibrary", "n", NULL, NULL},
    {TOGGLE, "windowed", "opt_windowed", "n", NULL, NULL},
    {TOGGLE, "nomultitexture", "opt_nomultitexture", "n", NULL, NULL},
    {TOGGLE, "nopackedpixels", "opt_nopackedpixels", "n", NULL, NULL},
    {TOGGLE, "glfog", "opt_glfog", "n", NULL, NULL},
};

/* ---- the command-line texts, in the order they are added ---- */

// A switch that adds its option when it is on.
struct Switch {
    const char *widget, *key, *option;
};

static const Switch switches_for_both_modes[] = {
    {"opt_nosound", "nosound", " --nosound"},
    {"opt_nocdrom", "nocdrom", " --nocdrom"},
    {"opt_nomousegrab", "nomousegrab", " --nomousegrab"},
    {"opt_nointro", "nointro", " --nointro"},
};

// Only for the game with OpenGL; stored in every mode.
static const Switch opengl_switches[] = {
    {"opt_windowed", "windowed", " --windowed"},
    {"opt_glfog", "glfog", " --glfog"},
    {"opt_nomultitexture", "nomultitexture", " --nomultitexture"},
    {"opt_nopackedpixels", "nopackedpixels", " --nopackedpixels"},
};

enum ValueForm { WHOLE_NUMBER, ONE_DECIMAL, TEXT };

// A switch with a value of its own. The value is stored only while the switch
// is on, so that the file keeps the last one used.
struct ValuedSwitch {
    const char *widget, *key, *value_widget, *value_key, *option;
    ValueForm form;
};

static const ValuedSwitch valued_switches[] = {
    {"opt_rocknride", "rocknride", "opt_rocknride_port", "rocknrideport", " --rocknride ",
     WHOLE_NUMBER},
    {"opt_cdrom", "cdrom", "opt_cdrom_path", "cdpath", " --cdrom ", TEXT},
    {"opt_deadzone", "deadzone", "opt_deadzone_value", "deadzoneval", " --deadzone0 ", ONE_DECIMAL},
    {"opt_gspyfile", "gspyfile", "opt_gspyfile_path", "gspyfilepath", " --gspyfile ", TEXT},
};

// The text fields, with the widget whose label names each for the player.
struct TextField {
    const char *key, *label_widget;
};

static const TextField text_fields[] = {
    {"dedicatedcfg", "opts_dedicated_config_label"},
    {"cdpath", "opt_cdrom"},
    {"gspyfilepath", "opt_gspyfile"},
    {"gllibrarypath", "opt_gllibrary"},
};

/* ---- widgets ---- */

int get_toggle_state(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_widget(name)));
}

const char *get_entry_text(const char *name)
{
    return gtk_entry_get_text(GTK_ENTRY(_widget(name)));
}

float get_spin_value(const char *name)
{
    return gtk_spin_button_get_value_as_float(GTK_SPIN_BUTTON(_widget(name)));
}

void set_recursive_sensitivity(GtkWidget *widget, int sensitive)
{
    if (!widget)
        return;
    if (GTK_IS_CONTAINER(widget)) {
        GList *children = gtk_container_children(GTK_CONTAINER(widget));
        for (GList *child = children; child; child = child->next)
            set_recursive_sensitivity(GTK_WIDGET(child->data), sensitive);
        g_list_free(children);
    }
    gtk_widget_set_sensitive(widget, sensitive);
}

/* ---- loading ---- */

const char *read_setting(const char *section, const char *key, const char *default_value)
{
    static char value[SETTING_SIZE];
    const char *stored = vorn_getinistring(ini_file, section, key);
    if (!stored) {
        vorn_putinistring(ini_file, section, key, default_value);
        return default_value;
    }
    snprintf(value, sizeof value, "%s", stored); // a longer value keeps its first 1023 characters
    size_t length = strlen(value);
    while (length > 0 && value[length - 1] == ' ')
        value[--length] = '\0';
    return value;
}

/* Emitting "toggled" runs the button's handler with its present state, so
 * that its rule applies even when the loaded state changes nothing. */
static void emit_toggled(GtkWidget *button)
{
    gtk_toggle_button_toggled(GTK_TOGGLE_BUTTON(button));
}

void load_toggle_setting(const char *key, const char *default_value, const char *name)
{
    const char *value = read_setting(SECTION, key, default_value);
    GtkWidget *toggle = _widget(name);
    emit_toggled(toggle);
    emit_toggled(toggle);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), strcmp(value, "y") == 0);
}

void load_radio_setting(const char *key, const char *first_value, const char *first_name,
                        const char *second_value, const char *second_name)
{
    const char *value = read_setting(SECTION, key, first_value);
    GtkWidget *first = _widget(first_name);
    GtkWidget *second = _widget(second_name);
    emit_toggled(first);
    emit_toggled(second);
    if (strcmp(value, first_value) == 0) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(first), TRUE);
    } else if (strcmp(value, second_value) == 0) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(second), TRUE);
    } else {
        // A hand-edited file: the pair's default, which the next OK stores.
        fprintf(stderr,
                "tharnaxlaunch: the setting %s=%s is neither \"%s\" nor \"%s\"; using \"%s\"\n",
                key, value, first_value, second_value, first_value);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(first), TRUE);
    }
}

void load_entry_setting(const char *key, const char *default_value, const char *name)
{
    gtk_entry_set_text(GTK_ENTRY(_widget(name)), read_setting(SECTION, key, default_value));
}

void load_spin_setting(const char *key, const char *default_value, const char *name)
{
    // Numbers are stored with a "." whatever the player's locale.
    float value = (float)g_ascii_strtod(read_setting(SECTION, key, default_value), NULL);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(_widget(name)), value);
}

void load_options(void)
{
    for (const Setting &s : settings) {
        switch (s.kind) {
        case RADIO_PAIR:
            load_radio_setting(s.key, s.default_value, s.widget, s.second_value, s.second_widget);
            break;
        case ENTRY: load_entry_setting(s.key, s.default_value, s.widget); break;
        case SPIN: load_spin_setting(s.key, s.default_value, s.widget); break;
        case TOGGLE: load_toggle_setting(s.key, s.default_value, s.widget); break;
        }
    }
    save_options();
}

/* ---- saving and the command line ---- */

// The first key of the last save_options that the settings file could not
// take (the library names it on standard error), or none.
static const char *refused_key;

static void store(const char *key, const char *value)
{
    if (!vorn_putinistring(ini_file, SECTION, key, value) && !refused_key)
        refused_key = key;
}

int save_toggle_setting(const char *name, const char *section, const char *key)
{
    int on = get_toggle_state(name);
    vorn_putinistring(ini_file, section, key, on ? "y" : "n");
    return on;
}

/* A spin button's value as stored and passed on: truncated toward zero, or
 * with one decimal. */
static const char *format_spin_value(const char *name, ValueForm form, char *number)
{
    float value = get_spin_value(name);
    if (form == ONE_DECIMAL)
        g_ascii_formatd(number, NUMBER_SIZE, "%.1f", value);
    else
        snprintf(number, NUMBER_SIZE, "%d", (int)value);
    return number;
}

/* The command line under construction: once something does not fit, it
 * stays unusable rather than cut. */
struct CommandLine {
    char text[LAUNCH_COMMAND_SIZE];
    int fits;
};

static void add_option(CommandLine *line, const char *option)
{
    line->fits = line->fits && append_text(line->text, sizeof line->text, option);
}

static void add_word(CommandLine *line, const char *word)
{
    line->fits = line->fits && append_shell_word(line->text, sizeof line->text, word);
}

void save_options(void)
{
    refused_key = NULL;
    CommandLine line = {"", 1};
    char game_path[PATH_BUFFER_SIZE];
    int n = snprintf(game_path, sizeof game_path, "%s%s", game_dir ? game_dir : "", game_exe_name);
    line.fits = n >= 0 && (size_t)n < sizeof game_path;
    add_word(&line, game_path);

    char number[NUMBER_SIZE];
    format_spin_value("opt_framecap", WHOLE_NUMBER, number);
    const char *dedicated_config = get_entry_text("opt_dedicated_config");
    store("dedicatedcfg", dedicated_config);
    store("framecap", number);

    int game_mode = get_toggle_state("opt_game");
    if (game_mode) {
        store("execmode", "game");
    } else {
        store("execmode", "dedicated");
        add_option(&line, " --dedicated ");
        add_word(&line, dedicated_config);
        add_option(&line, " --framecap ");
        add_option(&line, number);
    }

    for (const Switch &s : switches_for_both_modes)
        if (save_toggle_setting(s.widget, SECTION, s.key))
            add_option(&line, s.option);

    for (const ValuedSwitch &s : valued_switches) {
        if (!save_toggle_setting(s.widget, SECTION, s.key))
            continue;
        const char *value = s.form == TEXT ? get_entry_text(s.value_widget)
                                           : format_spin_value(s.value_widget, s.form, number);
        store(s.value_key, value);
        add_option(&line, s.option);
        add_word(&line, value);
    }

    int opengl = !get_toggle_state("opt_glide");
    store("renderer", opengl ? "opengl" : "glide");
    if (game_mode)
        add_option(&line, opengl ? " --rend_opengl" : " --rend_glide");

    if (save_toggle_setting("opt_gllibrary", SECTION, "gllibrary")) {
        const char *library = get_entry_text("opt_gllibrary_path");
        store("gllibrarypath", library);
        if (game_mode) {
            add_option(&line, " --gllibrary ");
            add_word(&line, library);
        }
    }

    for (const Switch &s : opengl_switches)
        if (save_toggle_setting(s.widget, SECTION, s.key) && opengl && game_mode)
            add_option(&line, s.option);

    // A command line that does not fit is not cut: starting the game says so.
    if (line.fits)
        memcpy(launch_command, line.text, sizeof launch_command);
    else
        launch_command[0] = '\0';
    launch_dedicated_server = !game_mode;
}

/* ---- the dialog's handlers ---- */

static void close_options_dialog(void)
{
    gtk_widget_hide(_widget("options_dlg"));
}

/* The label the player sees at the field of a setting, without its colon;
 * the key itself for a setting without a text field. */
static void field_label(const char *key, char *label, size_t size)
{
    snprintf(label, size, "%s", key);
    for (const TextField &field : text_fields) {
        if (strcmp(field.key, key) != 0)
            continue;
        // As shown: a switch's own label, without a mnemonic's underline.
        GtkWidget *widget = _widget(field.label_widget);
        if (GTK_IS_BIN(widget))
            widget = gtk_bin_get_child(GTK_BIN(widget));
        const char *text = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : NULL;
        snprintf(label, size, "%s", text ? text : key);
    }
    size_t length = strlen(label);
    if (length > 0 && label[length - 1] == ':')
        label[length - 1] = '\0';
}

extern "C" {

void on_opts_ok_clicked(GtkButton *, gpointer)
{
    char command_before[LAUNCH_COMMAND_SIZE];
    memcpy(command_before, launch_command, sizeof command_before);
    int dedicated_before = launch_dedicated_server;
    save_options();
    if (refused_key) {
        // Storing another text than the one typed would be worse than storing
        // nothing: the changes are dropped as Cancel drops them, and the
        // dialog stays open for the player to correct the field.
        memcpy(launch_command, command_before, sizeof launch_command);
        launch_dedicated_server = dedicated_before;
        vorn_closeinifile(ini_file);
        open_ini_file();
        char label[256], message[512];
        field_label(refused_key, label, sizeof label);
        snprintf(message, sizeof message,
                 "Nothing was saved: the text in \"%s\" cannot be stored.\n"
                 "It may not hold a line break, end in a space or tab, "
                 "or be longer than 1023 characters.",
                 label);
        do_message_box(message);
        return;
    }
    int saved = write_settings_file();
    vorn_closeinifile(ini_file);
    open_ini_file();
    close_options_dialog();
    if (!saved) {
        // The file on disk is as it was; say so rather than lose the choices silently.
        char path[PATH_BUFFER_SIZE], message[PATH_BUFFER_SIZE + 100];
        join_path(path, sizeof path, vorn_getprefpath(), ".tharnaxlaunch");
        snprintf(message, sizeof message, "Your settings could not be saved to\n%s", path);
        do_message_box(message);
    }
}

void on_opts_cancel_clicked(GtkButton *, gpointer)
{
    vorn_closeinifile(ini_file); // drops every change since the file was opened
    open_ini_file();
    close_options_dialog();
}

gboolean on_options_dlg_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    on_opts_cancel_clicked(NULL, NULL); // closing the window is Cancel
    return TRUE;                        // and keeps it for the next opening
}

void on_opt_game_toggled(GtkToggleButton *button, gpointer)
{
    if (!gtk_toggle_button_get_active(button))
        return;
    set_recursive_sensitivity(_widget("opts_dedicated_block"), FALSE);
    set_recursive_sensitivity(_widget("opts_game_block"), TRUE);
    set_recursive_sensitivity(_widget("opts_renderer_block"), TRUE);
}

void on_opt_dedicated_toggled(GtkToggleButton *button, gpointer)
{
    if (!gtk_toggle_button_get_active(button))
        return;
    set_recursive_sensitivity(_widget("opts_dedicated_block"), TRUE);
    set_recursive_sensitivity(_widget("opts_game_block"), FALSE);
    set_recursive_sensitivity(_widget("opts_renderer_block"), FALSE);
}

/* The renderer decides the library's label and whether the OpenGL-only
 * switches apply. */
static void apply_renderer(const char *library_label, int opengl)
{
    g_object_set(G_OBJECT(_widget("opt_gllibrary")), "label", library_label, NULL);
    for (const Switch &s : opengl_switches)
        gtk_widget_set_sensitive(_widget(s.widget), opengl);
}

void on_opt_glide_toggled(GtkToggleButton *button, gpointer)
{
    if (gtk_toggle_button_get_active(button))
        apply_renderer("Specify path to libGlide.so:", FALSE);
}

void on_opt_opengl_toggled(GtkToggleButton *button, gpointer)
{
    if (gtk_toggle_button_get_active(button))
        apply_renderer("Specify path to libGL.so:", TRUE);
}

/* A switch with a value: the value's field is usable while the switch is on. */
static void follow_switch(GtkToggleButton *button, const char *value_widget)
{
    gtk_widget_set_sensitive(_widget(value_widget), gtk_toggle_button_get_active(button));
}

void on_opt_rocknride_toggled(GtkToggleButton *button, gpointer)
{
    follow_switch(button, "opt_rocknride_port");
}

void on_opt_cdrom_toggled(GtkToggleButton *button, gpointer)
{
    follow_switch(button, "opt_cdrom_path");
}

void on_opt_deadzone_toggled(GtkToggleButton *button, gpointer)
{
    follow_switch(button, "opt_deadzone_value");
}

void on_opt_gspyfile_toggled(GtkToggleButton *button, gpointer)
{
    follow_switch(button, "opt_gspyfile_path");
}

void on_opt_gllibrary_toggled(GtkToggleButton *button, gpointer)
{
    follow_switch(button, "opt_gllibrary_path");
}
}
