// The settings in use and the options dialog. The dialog shows a record
// (launch_settings.h) and reads one back: OK stores it and makes it the
// settings in use; Cancel and closing the window drop what the dialog holds,
// and the next opening shows the settings in use again. Which fields can be
// changed follows the choices shown, through the same table that builds the
// command line.
#include "options/options.h"
#include "core/i18n.h"
#include "look/dialog_focus.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "look/widgets.h"
#include "system/settings_file.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

enum { PATH_BUFFER_SIZE = 4096, LABEL_SIZE = 256 };

static LaunchSettings current;

const LaunchSettings *current_settings(void)
{
    return &current;
}

void read_current_settings(void)
{
    settings_read(ini_file, &current);
}

void replace_current_settings(const LaunchSettings *settings)
{
    current = *settings;
}

/* ---- widgets ---- */

static int is_active(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_widget(name)));
}

static void set_active(const char *name, int on)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(_widget(name)), on);
}

/* A widget and everything inside it; children before their container. */
static void set_recursive_sensitivity(GtkWidget *widget, int sensitive)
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

/* A text as an entry can show it: bytes that are not UTF-8 become
 * replacement marks (an entry would cut the text at the first). Free with
 * g_free. */
static gchar *shown_text(const char *text)
{
    return g_utf8_make_valid(text, -1);
}

/* ---- the dialog and the record ---- */

/* The choices the dialog shows: the mode, the renderer and the switches. */
void read_choices(LaunchSettings *settings)
{
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++) {
        const LaunchSetting *row = &launch_setting_table[i];
        if (row->kind == SETTING_PAIR)
            *setting_number(settings, row) = is_active(row->second_widget);
        else if (row->kind == SETTING_SWITCH)
            *setting_number(settings, row) = is_active(row->widget);
    }
}

/* The dialog's record, from the settings in use. A value whose switch is
 * off keeps the one in use, so that the file keeps the last one used; a text
 * field left as it was shown keeps its bytes, whatever their encoding.
 * Returns the key of a text too long to keep, or null. */
static const char *read_dialog(LaunchSettings *settings)
{
    *settings = current;
    read_choices(settings);
    const char *too_long = NULL;
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++) {
        const LaunchSetting *row = &launch_setting_table[i];
        if (row->switch_key && !setting_number(settings, find_launch_setting(row->switch_key)))
            continue;
        if (row->kind == SETTING_TEXT) {
            const char *typed = gtk_entry_get_text(GTK_ENTRY(_widget(row->widget)));
            gchar *shown = shown_text(setting_text(&current, row));
            if (strcmp(typed, shown) != 0) {
                if (strlen(typed) < SETTING_TEXT_SIZE)
                    memcpy(setting_text(settings, row), typed, strlen(typed) + 1);
                else if (!too_long)
                    too_long = row->key;
            }
            g_free(shown);
        } else if (row->kind == SETTING_WHOLE_NUMBER || row->kind == SETTING_TENTHS) {
            // As stored before: single precision, cut or rounded to tenths.
            float value = gtk_spin_button_get_value(GTK_SPIN_BUTTON(_widget(row->widget)));
            *setting_number(settings, row) =
                row->kind == SETTING_TENTHS ? (int)nearbyint((double)value * 10) : (int)value;
        }
    }
    return too_long;
}

/* Makes a field usable exactly where its setting applies to the choices
 * shown: the mode's blocks first, then each field of the table. */
static void apply_sensitivity(void)
{
    LaunchSettings shown = current;
    read_choices(&shown);
    set_recursive_sensitivity(_widget("opts_dedicated_block"), shown.dedicated);
    set_recursive_sensitivity(_widget("opts_game_block"), !shown.dedicated);
    set_recursive_sensitivity(_widget("opts_renderer_block"), !shown.dedicated);
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++) {
        const LaunchSetting *row = &launch_setting_table[i];
        int usable = setting_applies(&shown, row);
        gtk_widget_set_sensitive(_widget(row->widget), usable);
        if (row->second_widget)
            gtk_widget_set_sensitive(_widget(row->second_widget), usable);
    }
    g_object_set(G_OBJECT(_widget("opt_gllibrary")), "label",
                 shown.opengl ? _("Specify path to libGL.so:") : _("Specify path to libGlide.so:"),
                 NULL);
}

static void show_in_dialog(const LaunchSettings *settings)
{
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++) {
        const LaunchSetting *row = &launch_setting_table[i];
        int number = row->kind == SETTING_TEXT ? 0 : setting_number(settings, row);
        switch (row->kind) {
        case SETTING_PAIR: set_active(number ? row->second_widget : row->widget, TRUE); break;
        case SETTING_SWITCH: set_active(row->widget, number); break;
        case SETTING_TEXT: {
            gchar *text = shown_text(setting_text(settings, row));
            gtk_entry_set_text(GTK_ENTRY(_widget(row->widget)), text);
            g_free(text);
            break;
        }
        case SETTING_WHOLE_NUMBER:
        case SETTING_TENTHS:
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(_widget(row->widget)),
                                      row->kind == SETTING_TENTHS ? number / 10.0 : number);
            break;
        }
    }
    apply_sensitivity();
}

/* Each choice changes which fields apply. */
static void on_choice_toggled(GtkToggleButton *, gpointer)
{
    apply_sensitivity();
}

/* Screen readers take a container's children in the toolkit's order, which
 * for a table is the last attached first: in the order they are seen, top
 * to bottom and left to right, they are read as they are seen. */
static gint by_place(gconstpointer a, gconstpointer b)
{
    const GtkTableChild *first = (const GtkTableChild *)a, *second = (const GtkTableChild *)b;
    if (first->top_attach != second->top_attach)
        return first->top_attach < second->top_attach ? -1 : 1;
    return first->left_attach < second->left_attach ? -1 : first->left_attach > second->left_attach;
}

static void order_tables(GtkWidget *widget)
{
    if (GTK_IS_TABLE(widget))
        GTK_TABLE(widget)->children = g_list_sort(GTK_TABLE(widget)->children, by_place);
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child; child = child->next)
        order_tables(GTK_WIDGET(child->data));
    g_list_free(children);
}

void prepare_options_dialog(void)
{
    static bool connected;
    if (connected)
        return;
    connected = true;
    if (GtkWidget *dialog = find_widget("options_dlg"))
        order_tables(dialog);
    // As the description's own handlers would be: a widget missing there
    // ends the launcher only once the dialog needs it.
    for (int i = 0; i < LAUNCH_SETTING_COUNT; i++) {
        const LaunchSetting *row = &launch_setting_table[i];
        if (!setting_decides_others(row))
            continue;
        const char *const names[] = {row->widget, row->second_widget};
        for (const char *name : names)
            if (GtkWidget *choice = name ? find_widget(name) : NULL)
                g_signal_connect(choice, "toggled", G_CALLBACK(on_choice_toggled), NULL);
    }
}

/* ---- the dialog on the screen ---- */

/* Moves a group of the dialog into a box, at the end, neither growing nor
 * shrinking with it. */
static void move_group(const char *name, GtkWidget *box, gboolean expand)
{
    GtkWidget *group = _widget(name);
    GtkWidget *parent = gtk_widget_get_parent(group);
    if (parent == box)
        return;
    g_object_ref(group);
    gtk_container_remove(GTK_CONTAINER(parent), group);
    gtk_box_pack_start(GTK_BOX(box), group, expand, TRUE, 0);
    g_object_unref(group);
}

/* The dialog's groups one above the other (Start, then Game and Dedicated
 * server side by side, then General), as the interface description has
 * them; or, wide, in two columns: Start and Game, then Dedicated server and
 * General, which needs less height where a screen has more width than
 * height to spare. The reading and Tab order stay Start, Game, Dedicated
 * server, General either way. */
static void arrange_options_dialog(bool wide)
{
    GtkWidget *body = _widget("opts_vbox");
    GtkWidget *columns = _widget("opts_mode_columns");
    static GtkWidget *wide_columns, *left, *right;
    if (!wide_columns) {
        // Spaced as the description spaces its groups and columns.
        wide_columns = gtk_hbox_new(FALSE, gtk_box_get_spacing(GTK_BOX(columns)));
        left = gtk_vbox_new(FALSE, gtk_box_get_spacing(GTK_BOX(body)));
        right = gtk_vbox_new(FALSE, gtk_box_get_spacing(GTK_BOX(body)));
        gtk_box_pack_start(GTK_BOX(wide_columns), left, FALSE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(wide_columns), right, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(body), wide_columns, FALSE, TRUE, 0);
        gtk_box_reorder_child(GTK_BOX(body), wide_columns, 0);
        gtk_widget_show(left);
        gtk_widget_show(right);
    }
    if (wide) {
        move_group("opts_mode_frame", left, FALSE);
        move_group("opts_game_block", left, FALSE);
        move_group("opts_dedicated_block", right, FALSE);
        move_group("opts_common_frame", right, FALSE);
        gtk_widget_hide(columns);
        gtk_widget_show(wide_columns);
    } else {
        move_group("opts_mode_frame", body, FALSE);
        gtk_box_reorder_child(GTK_BOX(body), _widget("opts_mode_frame"), 1);
        move_group("opts_game_block", columns, TRUE);
        move_group("opts_dedicated_block", columns, TRUE);
        move_group("opts_common_frame", body, FALSE);
        gtk_box_reorder_child(GTK_BOX(body), _widget("opts_common_frame"), 3);
        gtk_widget_hide(wide_columns);
        gtk_widget_show(columns);
    }
}

/* The dialog at the launcher's scale where it fits the screen; else
 * arranged as gives it the larger scale, one above the other when both
 * give the same. */
static void fit_options_dialog(void)
{
    GtkWidget *dialog = _widget("options_dlg");
    // Opened again on the same screen, with the same library's name in its
    // label, it is arranged as the last time.
    static GdkRectangle last_area;
    static int last_scale, last_opengl = -1;
    static bool last_wide;
    LaunchSettings shown = current;
    read_choices(&shown);
    GdkRectangle area = screen_work_area();
    if (area.width == last_area.width && area.height == last_area.height &&
        launcher_scale() == last_scale && shown.opengl == last_opengl) {
        arrange_options_dialog(last_wide);
        fit_dialog_quietly(dialog, NULL);
        return;
    }
    arrange_options_dialog(false);
    int tall = fit_dialog_quietly(dialog, NULL);
    bool wide = false;
    if (tall < launcher_scale()) {
        arrange_options_dialog(true);
        wide = fit_dialog_quietly(dialog, NULL) > tall;
        if (!wide) {
            arrange_options_dialog(false);
            fit_dialog_quietly(dialog, NULL);
        }
    }
    last_area = area, last_scale = launcher_scale(), last_opengl = shown.opengl;
    last_wide = wide;
    tell_dialog_scale(dialog);
}

void open_options_dialog(void)
{
    show_in_dialog(&current);
    fit_options_dialog();
    present_dialog(_widget("options_dlg"));
}

static void close_options_dialog(void)
{
    dismiss_dialog(_widget("options_dlg"));
}

/* ---- a text OK cannot store ---- */

/* A widget's label text without its colon, into label. */
static void label_of(const char *widget, char *label, size_t size)
{
    // As shown: a switch's own label, without a mnemonic's underline.
    GtkWidget *shown = _widget(widget);
    if (GTK_IS_BIN(shown))
        shown = gtk_bin_get_child(GTK_BIN(shown));
    const char *text = GTK_IS_LABEL(shown) ? gtk_label_get_text(GTK_LABEL(shown)) : NULL;
    snprintf(label, size, "%s", text ? text : widget);
    size_t length = strlen(label);
    if (length > 0 && label[length - 1] == ':')
        label[length - 1] = '\0';
}

/* Says which field holds a text the file cannot take and where it can be
 * changed; a field the player can reach now gets the focus. */
static void refuse_text(const char *key, const LaunchSettings *chosen)
{
    const LaunchSetting *row = find_launch_setting(key);
    char field[LABEL_SIZE], mode[LABEL_SIZE] = "", message[4 * LABEL_SIZE];
    label_of(row->label_widget ? row->label_widget : row->widget, field, sizeof field);
    int usable = setting_applies(chosen, row);
    if (!usable) {
        // A value whose switch is off is never stored, so only the mode
        // can keep its field greyed out.
        label_of(chosen->dedicated ? "opt_game" : "opt_dedicated", mode, sizeof mode);
    }
    if (usable)
        snprintf(message, sizeof message,
                 _("Nothing was saved: the text in \"%s\" cannot be stored.\n"
                   "It may not hold a line break, end in a space or tab, "
                   "or be longer than 1023 characters."),
                 field);
    else
        // TRANSLATORS: the second %s is the name of the choice ("Play the
        // game" or "Run a dedicated server") that makes the field usable.
        snprintf(message, sizeof message,
                 _("Nothing was saved: the text in \"%s\" cannot be stored.\n"
                   "It may not hold a line break, end in a space or tab, "
                   "or be longer than 1023 characters.\n"
                   "It can be changed after choosing \"%s\"."),
                 field, mode);
    do_message_box(message);
    if (usable)
        gtk_widget_grab_focus(_widget(row->widget));
}

/* ---- the dialog's handlers ---- */

extern "C" {

void on_opts_ok_clicked(GtkButton *, gpointer)
{
    LaunchSettings chosen;
    const char *refused = read_dialog(&chosen);
    if (!refused)
        refused = settings_store(ini_file, &chosen);
    if (refused) {
        // Storing another text than the one typed would be worse than
        // storing nothing: nothing changes, and the dialog stays open for
        // the player to correct the field.
        refuse_text(refused, &chosen);
        return;
    }
    current = chosen;
    int saved = write_settings_file();
    close_options_dialog();
    if (!saved) {
        // The file on disk is as it was; say so rather than lose the choices silently.
        char path[PATH_BUFFER_SIZE], message[PATH_BUFFER_SIZE + 100];
        settings_file_path(path, sizeof path);
        snprintf(message, sizeof message, _("Your settings could not be saved to\n%s"), path);
        do_message_box(message);
    }
}

void on_opts_cancel_clicked(GtkButton *, gpointer)
{
    close_options_dialog();
}

gboolean on_options_dlg_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    on_opts_cancel_clicked(NULL, NULL); // closing the window is Cancel
    return TRUE;                        // and keeps it for the next opening
}
}
