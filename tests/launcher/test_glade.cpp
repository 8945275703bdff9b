// The interface description as libglade builds it: the widgets the launcher
// looks up, the handlers it connects by name, and the properties its windows
// and dialogs depend on.
#include <glade/glade.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

const char *const description_path = SOURCE_DIR "/data/tharnaxlaunch.glade";

GladeXML *xml;                           // built once for every test
std::vector<std::string> build_messages; // warnings logged while building it

void collect_message(const gchar *domain, GLogLevelFlags, const gchar *message, gpointer)
{
    build_messages.push_back(std::string(domain ? domain : "") + ": " + message);
}

class GladeTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        gtk_init(nullptr, nullptr);
        // A misspelt property only draws a warning, so the warnings of the
        // build are kept and checked.
        GLogFunc previous = g_log_set_default_handler(collect_message, nullptr);
        xml = glade_xml_new(description_path, nullptr, nullptr);
        g_log_set_default_handler(previous, nullptr);
    }

    void SetUp() override
    {
        ASSERT_NE(xml, nullptr) << "could not build " << description_path;
    }
};

GtkWidget *widget(const char *name)
{
    GtkWidget *w = glade_xml_get_widget(xml, name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The windows, and the groups of options whose sensitivity the launcher
// switches as a whole.
const std::set<std::string> groups = {
    "MainWindow",           "ok_msgbox",          "yesno_dlg", "options_dlg", "opts_game_block",
    "opts_dedicated_block", "opts_renderer_block"};

// The nearest enclosing window or group of a widget, "" for a top-level.
std::string enclosing_group(GtkWidget *w)
{
    for (GtkWidget *up = gtk_widget_get_parent(w); up; up = gtk_widget_get_parent(up)) {
        const char *name = glade_get_widget_name(up);
        if (name && groups.count(name))
            return name;
    }
    return "";
}

TEST_F(GladeTest, BuildsWithoutWarnings)
{
    EXPECT_TRUE(build_messages.empty()) << build_messages.front();
}

// Every widget the launcher names, with its kind and the window or group it
// must sit in: the sensitivity rules switch whole groups, so a widget outside
// its group would stay usable when it should not.
TEST_F(GladeTest, WidgetsHaveTheirKindsAndPlaces)
{
    struct Row {
        const char *name;
        GType (*kind)();
        const char *inside;
    };
    const Row rows[] = {
        {"MainWindow", gtk_window_get_type, ""},
        {"backdrop", gtk_drawing_area_get_type, "MainWindow"},
        {"ok_msgbox", gtk_window_get_type, ""},
        {"ok_msgbox_label", gtk_label_get_type, "ok_msgbox"},
        {"ok_msgbox_button", gtk_button_get_type, "ok_msgbox"},
        {"yesno_dlg", gtk_window_get_type, ""},
        {"yesno_label", gtk_label_get_type, "yesno_dlg"},
        {"yesno_yes_button", gtk_button_get_type, "yesno_dlg"},
        {"yesno_no_button", gtk_button_get_type, "yesno_dlg"},
        {"options_dlg", gtk_window_get_type, ""},
        {"opts_ok", gtk_button_get_type, "options_dlg"},
        {"opts_cancel", gtk_button_get_type, "options_dlg"},
        {"opt_game", gtk_radio_button_get_type, "options_dlg"},
        {"opt_dedicated", gtk_radio_button_get_type, "options_dlg"},
        {"opts_dedicated_block", gtk_container_get_type, "options_dlg"},
        {"opt_dedicated_config", gtk_entry_get_type, "opts_dedicated_block"},
        {"opt_framecap", gtk_spin_button_get_type, "opts_dedicated_block"},
        {"opts_game_block", gtk_container_get_type, "options_dlg"},
        {"opts_renderer_block", gtk_container_get_type, "opts_game_block"},
        {"opt_glide", gtk_radio_button_get_type, "opts_renderer_block"},
        {"opt_opengl", gtk_radio_button_get_type, "opts_renderer_block"},
        {"opt_gllibrary", gtk_check_button_get_type, "opts_renderer_block"},
        {"opt_gllibrary_path", gtk_entry_get_type, "opts_renderer_block"},
        {"opt_windowed", gtk_check_button_get_type, "opts_renderer_block"},
        {"opt_nomultitexture", gtk_check_button_get_type, "opts_renderer_block"},
        {"opt_nopackedpixels", gtk_check_button_get_type, "opts_renderer_block"},
        {"opt_glfog", gtk_check_button_get_type, "opts_renderer_block"},
        {"opt_nosound", gtk_check_button_get_type, "options_dlg"},
        {"opt_nointro", gtk_check_button_get_type, "options_dlg"},
        {"opt_nocdrom", gtk_check_button_get_type, "options_dlg"},
        {"opt_nomousegrab", gtk_check_button_get_type, "options_dlg"},
        {"opt_rocknride", gtk_check_button_get_type, "options_dlg"},
        {"opt_rocknride_port", gtk_spin_button_get_type, "options_dlg"},
        {"opt_cdrom", gtk_check_button_get_type, "options_dlg"},
        {"opt_cdrom_path", gtk_entry_get_type, "options_dlg"},
        {"opt_deadzone", gtk_check_button_get_type, "options_dlg"},
        {"opt_deadzone_value", gtk_spin_button_get_type, "options_dlg"},
        {"opt_gspyfile", gtk_check_button_get_type, "options_dlg"},
        {"opt_gspyfile_path", gtk_entry_get_type, "options_dlg"},
    };
    for (const Row &row : rows) {
        GtkWidget *w = widget(row.name);
        if (!w)
            continue;
        EXPECT_TRUE(g_type_is_a(G_OBJECT_TYPE(w), row.kind()))
            << row.name << " is a " << G_OBJECT_TYPE_NAME(w) << ", not a "
            << g_type_name(row.kind());
        EXPECT_EQ(enclosing_group(w), row.inside) << row.name;
    }
}

using Connection = std::tuple<std::string, std::string, std::string>; // handler, widget, signal

struct Connections {
    std::set<Connection> seen;
    std::vector<std::string> faults;
};

void collect_connection(const gchar *handler, GObject *object, const gchar *signal, const gchar *,
                        GObject *connect_object, gboolean after, gpointer data)
{
    Connections *c = static_cast<Connections *>(data);
    const char *name = glade_get_widget_name(GTK_WIDGET(object));
    c->seen.insert({handler, name ? name : "?", signal});
    if (g_signal_lookup(signal, G_OBJECT_TYPE(object)) == 0)
        c->faults.push_back(std::string(handler) + ": no signal " + signal);
    if (after || connect_object)
        c->faults.push_back(std::string(handler) + ": connected after or to another object");
}

// Exactly the launcher's handlers, each on its widget and signal: a missing
// one leaves a signal dead, an extra one draws a warning at start-up. (The
// options' choices are connected from the settings' table instead.)
TEST_F(GladeTest, ConnectsExactlyTheLaunchersHandlers)
{
    const std::set<Connection> expected = {
        {"on_MainWindow_delete_event", "MainWindow", "delete_event"},
        {"on_ok_msgbox_button_clicked", "ok_msgbox_button", "clicked"},
        {"on_ok_msgbox_delete_event", "ok_msgbox", "delete_event"},
        {"on_yesno_yes_button_clicked", "yesno_yes_button", "clicked"},
        {"on_yesno_no_button_clicked", "yesno_no_button", "clicked"},
        {"on_yesno_dlg_delete_event", "yesno_dlg", "delete_event"},
        {"on_backdrop_realize", "backdrop", "realize"},
        {"on_backdrop_expose_event", "backdrop", "expose_event"},
        {"on_backdrop_configure_event", "backdrop", "configure_event"},
        {"on_backdrop_motion_notify_event", "backdrop", "motion_notify_event"},
        {"on_backdrop_button_press_event", "backdrop", "button_press_event"},
        {"on_backdrop_button_release_event", "backdrop", "button_release_event"},
        {"on_backdrop_key_press_event", "backdrop", "key_press_event"},
        {"on_backdrop_key_release_event", "backdrop", "key_release_event"},
        {"on_backdrop_query_tooltip", "backdrop", "query_tooltip"},
        {"on_options_dlg_delete_event", "options_dlg", "delete_event"},
        {"on_opts_ok_clicked", "opts_ok", "clicked"},
        {"on_opts_cancel_clicked", "opts_cancel", "clicked"},
    };
    Connections c;
    glade_xml_signal_autoconnect_full(xml, collect_connection, &c);
    EXPECT_EQ(c.seen, expected);
    EXPECT_TRUE(c.faults.empty()) << c.faults.front();
}

// The launcher shows each window itself; the top-levels are exactly its four.
// Everything inside them is visible, so that showing a window shows it all.
TEST_F(GladeTest, EveryWindowStartsHiddenWithItsContentsShown)
{
    std::set<std::string> toplevels;
    GList *all = glade_xml_get_widget_prefix(xml, "");
    for (GList *l = all; l; l = l->next) {
        GtkWidget *w = GTK_WIDGET(l->data);
        if (gtk_widget_get_parent(w)) {
            EXPECT_TRUE(gtk_widget_get_visible(w)) << glade_get_widget_name(w);
            continue;
        }
        toplevels.insert(glade_get_widget_name(w));
        EXPECT_TRUE(GTK_IS_WINDOW(w)) << glade_get_widget_name(w);
        EXPECT_FALSE(gtk_widget_get_visible(w)) << glade_get_widget_name(w);
    }
    g_list_free(all);
    EXPECT_EQ(toplevels,
              (std::set<std::string>{"MainWindow", "ok_msgbox", "yesno_dlg", "options_dlg"}));
}

// The backdrop fills a fixed-size window and takes the keys (Escape).
TEST_F(GladeTest, MainWindowIsTheFixedSizeBackdrop)
{
    GtkWidget *window = widget("MainWindow");
    GtkWidget *backdrop = widget("backdrop");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window)));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), backdrop);

    gint width = 0, height = 0;
    gtk_widget_get_size_request(backdrop, &width, &height);
    EXPECT_EQ(width, 560);
    EXPECT_EQ(height, 440);
    GtkRequisition whole;
    gtk_widget_size_request(window, &whole);
    EXPECT_EQ(whole.width, 560) << "padding around the backdrop";
    EXPECT_EQ(whole.height, 440) << "padding around the backdrop";

    EXPECT_TRUE(gtk_widget_get_can_focus(backdrop));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), backdrop);
}

// An Enter typed by accident must answer no.
TEST_F(GladeTest, QuestionFocusesNo)
{
    GtkWidget *no = widget("yesno_no_button");
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(widget("yesno_dlg"))), no);
    EXPECT_TRUE(gtk_widget_has_default(no));
}

// Ranges and digits decide which values the player can enter and how the
// saved numbers read. (What the fields show comes from the settings when the
// dialog opens, so their initial values in the description do not matter.)
TEST_F(GladeTest, SpinButtonsHaveTheirRanges)
{
    struct Row {
        const char *name;
        double lower, upper, step;
        guint digits;
    };
    const Row rows[] = {
        {"opt_framecap", 0, 1000, 1, 0},
        {"opt_rocknride_port", 0, 65535, 1, 0},
        {"opt_deadzone_value", 0, 100, 0.1, 1},
    };
    for (const Row &row : rows) {
        GtkSpinButton *spin = GTK_SPIN_BUTTON(widget(row.name));
        double lower = -1, upper = -1, step = -1, page = -1;
        gtk_spin_button_get_range(spin, &lower, &upper);
        gtk_spin_button_get_increments(spin, &step, &page);
        EXPECT_DOUBLE_EQ(lower, row.lower) << row.name;
        EXPECT_DOUBLE_EQ(upper, row.upper) << row.name;
        EXPECT_DOUBLE_EQ(step, row.step) << row.name;
        EXPECT_EQ(gtk_spin_button_get_digits(spin), row.digits) << row.name;
    }
}

// The loaders only ever switch one button of a pair on; the group must switch
// its partner off, and only its partner.
TEST_F(GladeTest, RadioPairsFormTwoGroups)
{
    const std::pair<const char *, const char *> pairs[] = {
        {"opt_game", "opt_dedicated"},
        {"opt_glide", "opt_opengl"},
    };
    for (const auto &[first_name, second_name] : pairs) {
        GtkToggleButton *first = GTK_TOGGLE_BUTTON(widget(first_name));
        GtkToggleButton *second = GTK_TOGGLE_BUTTON(widget(second_name));
        GSList *group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(first));
        EXPECT_EQ(g_slist_length(group), 2u) << first_name;
        EXPECT_NE(g_slist_find(group, second), nullptr) << first_name;

        gtk_toggle_button_set_active(second, TRUE);
        EXPECT_FALSE(gtk_toggle_button_get_active(first)) << first_name;
        gtk_toggle_button_set_active(first, TRUE);
        EXPECT_FALSE(gtk_toggle_button_get_active(second)) << second_name;
    }
}

} // namespace
