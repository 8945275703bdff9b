// The on-screen keyboard: ordinary toolkit buttons in a grid, so that it
// looks like the options dialog and scales with its font. The toolkit's
// focus is the key the player is on, drawn in the selection's colours;
// moves go by the grid (the toolkit's own arrow moves do not know about
// keys that span columns).
#include "options/onscreen_keyboard.h"
#include "core/i18n.h"
#include "core/launch_settings.h"
#include "look/controller_legend.h"
#include "look/dialog_focus.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "look/widgets.h"
#include "options/options.h"

#include <gdk/gdkkeysyms.h>
#include <stdio.h>
#include <string.h>

// The text holds whatever a setting can: SETTING_TEXT_SIZE less one byte.
enum { COLUMNS = 10, CHARACTER_ROWS = 4, KEY_ROWS = 5, TEXT_SIZE = SETTING_TEXT_SIZE };

enum KeyKind { KEY_CHARACTER, KEY_SHIFT, KEY_SPACE, KEY_BACKSPACE, KEY_DONE };

struct KeyDef {
    const char *label;
    KeyKind kind;
    int row, column, span;
};

// Four rows of ten characters, one key each, then the row of wider keys.
static const char character_rows[CHARACTER_ROWS][COLUMNS + 1] = {
    "1234567890", "qwertyuiop", "asdfghjkl_", "zxcvbnm/.-"};
static const KeyDef bottom_row[] = {
    {N_("Shift"), KEY_SHIFT, 4, 0, 2},         {"~", KEY_CHARACTER, 4, 2, 1},
    {N_("Space"), KEY_SPACE, 4, 3, 3},         {N_("Backspace"), KEY_BACKSPACE, 4, 6, 2},
    {N_("Done"), KEY_DONE, 4, 8, 2},
};
enum { KEY_COUNT = CHARACTER_ROWS * COLUMNS + sizeof bottom_row / sizeof bottom_row[0] };

static KeyDef keys[KEY_COUNT];
static char character_labels[CHARACTER_ROWS * COLUMNS][2];

static void lay_out_keys(void)
{
    for (int row = 0; row < CHARACTER_ROWS; row++)
        for (int column = 0; column < COLUMNS; column++) {
            int i = row * COLUMNS + column;
            character_labels[i][0] = character_rows[row][column];
            keys[i] = {character_labels[i], KEY_CHARACTER, row, column, 1};
        }
    for (size_t i = 0; i < sizeof bottom_row / sizeof bottom_row[0]; i++)
        keys[CHARACTER_ROWS * COLUMNS + i] = bottom_row[i];
}

static const LegendItem keyboard_legend[] = {{PAD_A, N_("Type")},    {PAD_X, N_("Delete")},
                                             {PAD_Y, N_("Space")},   {PAD_START, N_("Done")},
                                             {PAD_B, N_("Cancel")}};

static GtkWidget *window, *title, *shown_text, *suggestion_box;
static GtkWidget *key_buttons[KEY_COUNT];
static GtkWidget *suggestion_buttons[MAX_PATH_SUGGESTIONS];
static int suggestion_count;
static PathSuggestions suggestions;
static const SuggestionPlaces *places; // NULL: the system's

static GtkWidget *editing; // the field being filled
static char text[TEXT_SIZE];
static bool shifted;
static int wanted_column; // where up and down aim, kept across narrower and wider keys

/* ---- the text ---- */

static void show_text(void)
{
    gtk_entry_set_text(GTK_ENTRY(shown_text), text);
    gtk_editable_set_position(GTK_EDITABLE(shown_text), -1);
}

static void type_character(char c)
{
    size_t n = strlen(text);
    if (n + 1 >= TEXT_SIZE)
        return;
    text[n] = c;
    text[n + 1] = '\0';
    show_text();
}

/* The last character goes whole, however many bytes it takes (the text is
 * the field's, which is UTF-8). */
void onscreen_keyboard_delete(void)
{
    size_t n = strlen(text);
    if (n > 0) {
        char *last = g_utf8_find_prev_char(text, text + n);
        *(last ? last : text) = '\0';
    }
    show_text();
}

void onscreen_keyboard_space(void)
{
    type_character(' ');
}

/* ---- opening and closing ---- */

static void close_keyboard(void)
{
    gtk_widget_hide(window);
    if (editing)
        gtk_widget_grab_focus(editing);
    editing = NULL;
}

void onscreen_keyboard_keep(void)
{
    if (!editing)
        return;
    gtk_entry_set_text(GTK_ENTRY(editing), text);
    close_keyboard();
}

void onscreen_keyboard_drop(void)
{
    if (editing)
        close_keyboard();
}

static void label_letters(void)
{
    for (int i = 0; i < KEY_COUNT; i++) {
        const char *label = keys[i].label;
        if (keys[i].kind == KEY_CHARACTER && g_ascii_isalpha(label[0])) {
            char shown[2] = {shifted ? g_ascii_toupper(label[0]) : label[0], '\0'};
            gtk_button_set_label(GTK_BUTTON(key_buttons[i]), shown);
        }
        if (keys[i].kind == KEY_SHIFT)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(key_buttons[i]), shifted);
    }
}

static void on_key_clicked(GtkWidget *button, gpointer data)
{
    const KeyDef &key = keys[GPOINTER_TO_INT(data)];
    wanted_column = key.column;
    switch (key.kind) {
    case KEY_CHARACTER: type_character(gtk_button_get_label(GTK_BUTTON(button))[0]); break;
    case KEY_SPACE: onscreen_keyboard_space(); break;
    case KEY_BACKSPACE: onscreen_keyboard_delete(); break;
    case KEY_DONE: onscreen_keyboard_keep(); break;
    case KEY_SHIFT:
        // A toggle button: the toolkit turns it, the keyboard follows.
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)) != shifted) {
            shifted = !shifted;
            label_letters();
        }
        break;
    }
}

static void on_suggestion_clicked(GtkWidget *, gpointer data)
{
    g_strlcpy(text, suggestions.paths[GPOINTER_TO_INT(data)], sizeof text);
    show_text();
}

static gboolean on_keyboard_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    onscreen_keyboard_drop();
    return TRUE; // the window is kept for the next field
}

static gboolean on_keyboard_key_press(GtkWidget *, GdkEventKey *event, gpointer)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    switch (event->keyval) {
    case GDK_Left:
    case GDK_KP_Left: onscreen_keyboard_move(FOCUS_LEFT); return TRUE;
    case GDK_Right:
    case GDK_KP_Right: onscreen_keyboard_move(FOCUS_RIGHT); return TRUE;
    case GDK_Up:
    case GDK_KP_Up: onscreen_keyboard_move(FOCUS_UP); return TRUE;
    case GDK_Down:
    case GDK_KP_Down: onscreen_keyboard_move(FOCUS_DOWN); return TRUE;
    case GDK_Escape: onscreen_keyboard_drop(); return TRUE;
    case GDK_BackSpace: onscreen_keyboard_delete(); return TRUE;
    default: break;
    }
    // Return presses the focused key, as in the dialog; a printable key
    // types itself.
    gunichar c = gdk_keyval_to_unicode(event->keyval);
    if (c < 0x20 || c > 0x7e)
        return FALSE;
    type_character((char)c);
    return TRUE;
}

/* The focused key in the theme's colours of a selection, plainer to see
 * from a couch than the toolkit's dotted focus line. It follows the
 * window's focus widget, which moves whether or not the window has the
 * keyboard. */
static void mark_key(GtkWidget *button, bool marked)
{
    GtkStyle *style = gtk_widget_get_style(button);
    const GdkColor *bg = marked ? &style->bg[GTK_STATE_SELECTED] : NULL;
    const GdkColor *fg = marked ? &style->fg[GTK_STATE_SELECTED] : NULL;
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(button));
    static const GtkStateType states[] = {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT};
    for (GtkStateType state : states) {
        gtk_widget_modify_bg(button, state, bg);
        if (label)
            gtk_widget_modify_fg(label, state, fg);
    }
}

static void on_keyboard_set_focus(GtkWindow *, GtkWidget *widget, gpointer)
{
    static GtkWidget *marked;
    if (marked)
        mark_key(marked, false);
    marked = widget && GTK_IS_BUTTON(widget) ? widget : NULL;
    if (marked)
        mark_key(marked, true);
}

/* A dialog of the options dialog's: moved and closed, never minimised or
 * maximised on its own. */
static void on_keyboard_realize(GtkWidget *widget, gpointer)
{
    gdk_window_set_functions(widget->window, (GdkWMFunction)(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
}

static void build_keyboard(void)
{
    GtkWidget *dialog = _widget("options_dlg");
    lay_out_keys();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, "onscreen_keyboard");
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(dialog));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    // To a screen reader a dialog, named by its title, the field's name.
    atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_DIALOG);
    g_signal_connect(window, "realize", G_CALLBACK(on_keyboard_realize), NULL);
    gtk_container_set_border_width(GTK_CONTAINER(window), 12);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_keyboard_delete_event), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_keyboard_key_press), NULL);
    g_signal_connect(window, "set-focus", G_CALLBACK(on_keyboard_set_focus), NULL);

    GtkWidget *box = gtk_vbox_new(FALSE, 6);
    gtk_container_add(GTK_CONTAINER(window), box);
    title = gtk_label_new(NULL);
    gtk_misc_set_alignment(GTK_MISC(title), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    shown_text = gtk_entry_new();
    gtk_editable_set_editable(GTK_EDITABLE(shown_text), FALSE);
    gtk_widget_set_can_focus(shown_text, FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(shown_text), 40);
    gtk_box_pack_start(GTK_BOX(box), shown_text, FALSE, FALSE, 0);
    suggestion_box = gtk_vbox_new(TRUE, 2);
    gtk_box_pack_start(GTK_BOX(box), suggestion_box, FALSE, FALSE, 0);

    GtkWidget *grid = gtk_table_new(KEY_ROWS, COLUMNS, TRUE);
    gtk_table_set_row_spacings(GTK_TABLE(grid), 3);
    gtk_table_set_col_spacings(GTK_TABLE(grid), 3);
    for (int i = 0; i < KEY_COUNT; i++) {
        const KeyDef &key = keys[i];
        // A character key types its label, so only the named keys are translated.
        const char *label = key.kind == KEY_CHARACTER ? key.label : _(key.label);
        key_buttons[i] = key.kind == KEY_SHIFT ? gtk_toggle_button_new_with_label(label)
                                               : gtk_button_new_with_label(label);
        g_object_set_data(G_OBJECT(key_buttons[i]), "key", GINT_TO_POINTER(i + 1));
        g_signal_connect(key_buttons[i], key.kind == KEY_SHIFT ? "toggled" : "clicked",
                         G_CALLBACK(on_key_clicked), GINT_TO_POINTER(i));
        gtk_table_attach_defaults(GTK_TABLE(grid), key_buttons[i], key.column,
                                  key.column + key.span, key.row, key.row + 1);
    }
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
    GtkWidget *legend_align = gtk_alignment_new(0, 0.5, 0, 0);
    gtk_container_add(GTK_CONTAINER(legend_align),
                      new_legend_strip(keyboard_legend, G_N_ELEMENTS(keyboard_legend)));
    gtk_box_pack_start(GTK_BOX(box), legend_align, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    set_dialog_scale(window, launcher_scale()); // its margins grow with its text
}

/* The field's name as the dialog shows it, from the widget the settings'
 * table names for it: the window's title and the keyboard's heading. */
static void set_title(GtkWidget *entry)
{
    const LaunchSetting *row = find_setting_of_widget(glade_get_widget_name(entry));
    GtkWidget *label = row && row->label_widget ? find_widget(row->label_widget) : NULL;
    const char *shown = "";
    if (label && GTK_IS_BUTTON(label))
        shown = gtk_button_get_label(GTK_BUTTON(label));
    else if (label && GTK_IS_LABEL(label))
        shown = gtk_label_get_text(GTK_LABEL(label));
    // Without the colon the dialog puts after the field's name, nor the
    // (no-break) space some languages put before it.
    char *name_only = g_strndup(shown ? shown : "", strcspn(shown ? shown : "", ":"));
    for (size_t n = strlen(name_only); n > 0;) {
        if (name_only[n - 1] == ' ')
            n -= 1;
        else if (n >= 2 && (unsigned char)name_only[n - 2] == 0xC2 &&
                 (unsigned char)name_only[n - 1] == 0xA0)
            n -= 2;
        else
            break;
        name_only[n] = '\0';
    }
    gtk_window_set_title(GTK_WINDOW(window), name_only);
    char *markup = g_markup_printf_escaped("<b>%s</b>", name_only);
    gtk_label_set_markup(GTK_LABEL(title), markup);
    g_free(markup);
    g_free(name_only);
}

static void offer_suggestions(GtkWidget *entry)
{
    for (int i = 0; i < suggestion_count; i++)
        gtk_widget_destroy(suggestion_buttons[i]);
    SuggestionPlaces here = system_suggestion_places();
    LaunchSettings shown = *current_settings();
    read_choices(&shown); // the library field offers the renderer chosen now
    find_path_suggestions(path_field_of(glade_get_widget_name(entry), shown.opengl),
                          places ? places : &here, &suggestions);
    suggestion_count = suggestions.count;
    for (int i = 0; i < suggestion_count; i++) {
        GtkWidget *button = gtk_button_new_with_label(suggestions.paths[i]);
        gtk_button_set_alignment(GTK_BUTTON(button), 0, 0.5);
        g_object_set_data(G_OBJECT(button), "suggestion", GINT_TO_POINTER(i + 1));
        g_signal_connect(button, "clicked", G_CALLBACK(on_suggestion_clicked), GINT_TO_POINTER(i));
        gtk_box_pack_start(GTK_BOX(suggestion_box), button, FALSE, FALSE, 0);
        gtk_widget_show(button);
        suggestion_buttons[i] = button;
    }
    if (suggestion_count)
        gtk_widget_show(suggestion_box);
    else
        gtk_widget_hide(suggestion_box);
}

void open_onscreen_keyboard(GtkWidget *entry)
{
    if (!entry || !GTK_IS_ENTRY(entry))
        return;
    if (!window)
        build_keyboard();
    editing = entry;
    g_strlcpy(text, gtk_entry_get_text(GTK_ENTRY(entry)), sizeof text);
    shifted = false;
    label_letters();
    set_title(entry);
    offer_suggestions(entry);
    show_text();
    gtk_window_resize(GTK_WINDOW(window), 1, 1); // as small as the suggestions allow
    fit_dialog(window, NULL);
    present_dialog(window);
    wanted_column = 0;
    gtk_widget_grab_focus(key_buttons[0]);
}

GtkWidget *shown_onscreen_keyboard(void)
{
    return window && GTK_WIDGET_VISIBLE(window) ? window : NULL;
}

/* ---- moves ---- */

static int key_at(int row, int column)
{
    for (int i = 0; i < KEY_COUNT; i++)
        if (keys[i].row == row && keys[i].column <= column &&
            column < keys[i].column + keys[i].span)
            return i;
    return -1;
}

static void focus_key(int index)
{
    if (index >= 0)
        gtk_widget_grab_focus(key_buttons[index]);
}

/* Up and down aim at the column last moved to, or that of the key when
 * that column lies outside it. */
static int aimed_column(const KeyDef &key)
{
    bool inside = key.column <= wanted_column && wanted_column < key.column + key.span;
    return inside ? wanted_column : key.column;
}

static void move_from_key(int index, FocusMove move)
{
    const KeyDef &key = keys[index];
    switch (move) {
    case FOCUS_LEFT:
    case FOCUS_RIGHT: { // round the row
        int column = move == FOCUS_RIGHT ? (key.column + key.span) % COLUMNS
                                         : (key.column + COLUMNS - 1) % COLUMNS;
        int to = key_at(key.row, column);
        wanted_column = keys[to].column;
        focus_key(to);
        break;
    }
    case FOCUS_UP:
        if (key.row > 0)
            focus_key(key_at(key.row - 1, aimed_column(key)));
        else if (suggestion_count > 0)
            gtk_widget_grab_focus(suggestion_buttons[suggestion_count - 1]);
        break;
    case FOCUS_DOWN:
        if (key.row + 1 < KEY_ROWS)
            focus_key(key_at(key.row + 1, aimed_column(key)));
        break;
    default: break;
    }
}

static void move_from_suggestion(int index, FocusMove move)
{
    if (move == FOCUS_UP && index > 0)
        gtk_widget_grab_focus(suggestion_buttons[index - 1]);
    else if (move == FOCUS_DOWN && index + 1 < suggestion_count)
        gtk_widget_grab_focus(suggestion_buttons[index + 1]);
    else if (move == FOCUS_DOWN)
        focus_key(key_at(0, wanted_column));
}

void onscreen_keyboard_move(FocusMove move)
{
    if (!shown_onscreen_keyboard())
        return;
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
    int key = focus ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(focus), "key")) : 0;
    int suggestion = focus ? GPOINTER_TO_INT(g_object_get_data(G_OBJECT(focus), "suggestion")) : 0;
    if (key > 0)
        move_from_key(key - 1, move);
    else if (suggestion > 0)
        move_from_suggestion(suggestion - 1, move);
    else
        focus_key(0);
}

/* The toolkit's activation of a button clicks it only a quarter of a
 * second later, and takes no second press meanwhile. */
void onscreen_keyboard_press(void)
{
    GtkWidget *focus = window ? gtk_window_get_focus(GTK_WINDOW(window)) : NULL;
    if (focus && GTK_IS_BUTTON(focus))
        gtk_button_clicked(GTK_BUTTON(focus));
}

/* ---- for the tests ---- */

const char *onscreen_keyboard_text(void)
{
    return text;
}

const char *onscreen_keyboard_focused_key(void)
{
    GtkWidget *focus = window ? gtk_window_get_focus(GTK_WINDOW(window)) : NULL;
    return focus && GTK_IS_BUTTON(focus) ? gtk_button_get_label(GTK_BUTTON(focus)) : "";
}

int onscreen_keyboard_suggestion_count(void)
{
    return suggestion_count;
}

const char *onscreen_keyboard_suggestion(int index)
{
    return index >= 0 && index < suggestion_count ? suggestions.paths[index] : "";
}

void set_suggestion_places(const SuggestionPlaces *where)
{
    places = where;
}
