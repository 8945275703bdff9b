// The backdrop as an accessible object with the ten buttons as its children.
//
// GTK+ 2 makes widgets accessible through its accessibility module (gail),
// loaded only when the desktop asks for it (GTK_MODULES). Its type for a
// plain widget is known only once it is loaded, so the backdrop's own type is
// derived from it at run time, and a factory for the backdrop's class hands
// it out. The accessible focus follows the buttons' focus through the focus
// tracker, which the module watches too: it remembers the focused button (as
// its "gail-focus-object") and gives it the focus whenever the backdrop gets
// the keyboard's.
#include "window/backdrop_accessible.h"
#include "core/buttons.h"
#include "look/dialogs.h"
#include "look/scale.h"
#include "window/focus.h"
#include "window/hotspots.h"

#include <atk/atk.h>
#include <string.h>

static const char BACKDROP_NAME[] = "backdrop"; // its name in the interface description
static const char CLICK[] = "click";
static const char FOCUS_OBJECT_KEY[] = "gail-focus-object";

static GType backdrop_accessible_type; // derived from the module's widget type
static AtkObjectClass *widget_accessible_class;
static AtkObject *backdrop_accessible; // the one there is, once asked for
static AtkObject *button_accessibles[BUTTON_COUNT];
static AtkObject *focused_button_accessible; // the last one said to have the focus

static GtkWidget *accessible_backdrop_widget(void)
{
    return backdrop_accessible ? GTK_ACCESSIBLE(backdrop_accessible)->widget : NULL;
}

/* ---- a button ---- */

struct ButtonAccessible {
    AtkObject parent;
    int index;
};

struct ButtonAccessibleClass {
    AtkObjectClass parent_class;
};

static void button_accessible_component_init(AtkComponentIface *iface);
static void button_accessible_action_init(AtkActionIface *iface);

G_DEFINE_TYPE_WITH_CODE(ButtonAccessible, button_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, button_accessible_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, button_accessible_action_init))

static int button_index(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_TYPE(object, button_accessible_get_type())
               ? ((ButtonAccessible *)object)->index
               : -1;
}

static const gchar *button_get_name(AtkObject *object)
{
    return button_name(button_index(object));
}

static const gchar *button_get_description(AtkObject *object)
{
    return button_tooltip(button_index(object));
}

static gint button_get_index_in_parent(AtkObject *object)
{
    return button_index(object);
}

/* As they are: every button can take the focus, the one that holds it has
 * it while the backdrop has the keyboard's, and all show while the window
 * does. A button held down with the mouse or a key is pressed. While a
 * dialog is open none is enabled: the window waits for the dialog. */
static AtkStateSet *button_ref_state_set(AtkObject *object)
{
    AtkStateSet *states = atk_state_set_new();
    GtkWidget *widget = accessible_backdrop_widget();
    int index = button_index(object);
    if (!widget || index < 0) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    if (!dialog_open()) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (GTK_WIDGET_VISIBLE(widget))
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (GTK_WIDGET_MAPPED(widget))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if (GTK_WIDGET_HAS_FOCUS(widget) && focus_holder() == index)
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    if (pixmaps_loaded && hotspot_table[index].state == LOOK_PRESSED)
        atk_state_set_add_state(states, ATK_STATE_PRESSED);
    return states;
}

static void button_accessible_class_init(ButtonAccessibleClass *klass)
{
    AtkObjectClass *object_class = ATK_OBJECT_CLASS(klass);
    object_class->get_name = button_get_name;
    object_class->get_description = button_get_description;
    object_class->get_index_in_parent = button_get_index_in_parent;
    object_class->ref_state_set = button_ref_state_set;
}

static void button_accessible_init(ButtonAccessible *button)
{
    button->index = -1;
}

/* The button's rectangle, where the window draws it: on the screen, in the
 * window, or in the backdrop. */
static void button_get_extents(AtkComponent *component, gint *x, gint *y, gint *width, gint *height,
                               AtkCoordType coord_type)
{
    *x = *y = *width = *height = 0;
    GtkWidget *widget = accessible_backdrop_widget();
    int index = button_index(component);
    if (!widget || !widget->window || index < 0 || !pixmaps_loaded)
        return;
    WindowRect at = hotspot_in_window(index);
    *x = at.x;
    *y = at.y;
    *width = at.width;
    *height = at.height;
    if (coord_type == ATK_XY_PARENT)
        return;
    gint origin_x, origin_y;
    gdk_window_get_origin(widget->window, &origin_x, &origin_y);
    *x += origin_x;
    *y += origin_y;
    if (coord_type == ATK_XY_WINDOW) {
        gdk_window_get_origin(gdk_window_get_toplevel(widget->window), &origin_x, &origin_y);
        *x -= origin_x;
        *y -= origin_y;
    }
}

static void button_accessible_component_init(AtkComponentIface *iface)
{
    iface->get_extents = button_get_extents;
}

/* The click runs once the assistive technology has had its answer: what
 * the button does may wait for the player in a message box, or end the
 * launcher. */
static gboolean click_later(gpointer data)
{
    press_button(GPOINTER_TO_INT(data));
    return FALSE;
}

static gboolean button_do_action(AtkAction *action, gint i)
{
    int index = button_index(action);
    GtkWidget *widget = accessible_backdrop_widget();
    if (i != 0 || index < 0 || !widget || !GTK_WIDGET_MAPPED(widget) || !pixmaps_loaded ||
        dialog_open())
        return FALSE;
    g_idle_add(click_later, GINT_TO_POINTER(index));
    return TRUE;
}

static gint button_get_n_actions(AtkAction *)
{
    return 1;
}

static const gchar *button_get_action_name(AtkAction *, gint i)
{
    return i == 0 ? CLICK : NULL;
}

static void button_accessible_action_init(AtkActionIface *iface)
{
    iface->do_action = button_do_action;
    iface->get_n_actions = button_get_n_actions;
    iface->get_name = button_get_action_name;
}

static AtkObject *button_accessible(int index)
{
    if (index < 0 || index >= BUTTON_COUNT)
        return NULL;
    if (!button_accessibles[index]) {
        auto *button = (ButtonAccessible *)g_object_new(button_accessible_get_type(), NULL);
        button->index = index;
        AtkObject *object = ATK_OBJECT(button);
        object->role = ATK_ROLE_PUSH_BUTTON;
        atk_object_set_parent(object, backdrop_accessible);
        button_accessibles[index] = object;
    }
    return button_accessibles[index];
}

/* ---- the backdrop ---- */

static gint backdrop_get_n_children(AtkObject *)
{
    return BUTTON_COUNT;
}

static AtkObject *backdrop_ref_child(AtkObject *, gint i)
{
    AtkObject *child = button_accessible(i);
    return child ? ATK_OBJECT(g_object_ref(child)) : NULL;
}

/* The accessibility module, told of a button's focus, remembers the button
 * as the backdrop's focus object, and from then on says the button whenever
 * the backdrop gets the keyboard's focus. Told here before it looks, so
 * that the first and every later focus goes to the button that holds it. */
static gboolean on_backdrop_focus_in(GtkWidget *, GdkEventFocus *, gpointer)
{
    AtkObject *holder = button_accessible(focus_holder());
    if (g_object_get_data(G_OBJECT(backdrop_accessible), FOCUS_OBJECT_KEY) != holder)
        atk_focus_tracker_notify(holder);
    focused_button_accessible = holder;
    return FALSE;
}

static void backdrop_initialize(AtkObject *object, gpointer widget)
{
    widget_accessible_class->initialize(object, widget);
    object->role = ATK_ROLE_PANEL;
    backdrop_accessible = object;
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_backdrop_focus_in), NULL);
}

static void backdrop_class_init(gpointer klass, gpointer)
{
    AtkObjectClass *object_class = ATK_OBJECT_CLASS(klass);
    widget_accessible_class = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    object_class->initialize = backdrop_initialize;
    object_class->get_n_children = backdrop_get_n_children;
    object_class->ref_child = backdrop_ref_child;
}

/* The keyboard's focus went to another button: the accessible focus goes
 * there too, so that a screen reader says the button. */
static void focus_moved(void)
{
    GtkWidget *widget = accessible_backdrop_widget();
    if (!widget || !GTK_WIDGET_HAS_FOCUS(widget))
        return;
    AtkObject *now = button_accessible(focus_holder());
    if (focused_button_accessible && focused_button_accessible != now)
        atk_object_notify_state_change(focused_button_accessible, ATK_STATE_FOCUSED, FALSE);
    focused_button_accessible = now;
    atk_focus_tracker_notify(now);
    atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
}

/* A dialog opened or closed: the buttons that a reader knows of say
 * whether they can be pressed now. */
static void dialogs_changed(void)
{
    static bool was_open;
    bool open = dialog_open();
    if (open == was_open)
        return;
    was_open = open;
    for (AtkObject *button : button_accessibles) {
        if (!button)
            continue;
        atk_object_notify_state_change(button, ATK_STATE_ENABLED, !open);
        atk_object_notify_state_change(button, ATK_STATE_SENSITIVE, !open);
    }
}

/* ---- the factory ---- */

struct BackdropFactory {
    AtkObjectFactory parent;
};

struct BackdropFactoryClass {
    AtkObjectFactoryClass parent_class;
};

G_DEFINE_TYPE(BackdropFactory, backdrop_factory, ATK_TYPE_OBJECT_FACTORY)

/* The backdrop gets the buttons; any other drawing area what any widget
 * gets. */
static AtkObject *backdrop_factory_create_accessible(GObject *widget)
{
    if (strcmp(gtk_widget_get_name(GTK_WIDGET(widget)), BACKDROP_NAME) != 0)
        return atk_object_factory_create_accessible(
            atk_registry_get_factory(atk_get_default_registry(), GTK_TYPE_WIDGET), widget);
    auto *object = ATK_OBJECT(g_object_new(backdrop_accessible_type, NULL));
    atk_object_initialize(object, widget);
    return object;
}

static GType backdrop_factory_get_accessible_type(void)
{
    return backdrop_accessible_type;
}

static void backdrop_factory_class_init(BackdropFactoryClass *klass)
{
    AtkObjectFactoryClass *factory_class = ATK_OBJECT_FACTORY_CLASS(klass);
    factory_class->create_accessible = backdrop_factory_create_accessible;
    factory_class->get_accessible_type = backdrop_factory_get_accessible_type;
}

static void backdrop_factory_init(BackdropFactory *) {}

void install_backdrop_accessible(void)
{
    if (backdrop_accessible_type)
        return;
    // Without the accessibility module widgets have no accessible objects
    // that anyone reads, and neither do the buttons.
    AtkRegistry *registry = atk_get_default_registry();
    GType widget_type =
        atk_object_factory_get_accessible_type(atk_registry_get_factory(registry, GTK_TYPE_WIDGET));
    if (!g_type_is_a(widget_type, GTK_TYPE_ACCESSIBLE))
        return;
    GTypeQuery parent;
    g_type_query(widget_type, &parent);
    GTypeInfo info = {};
    info.class_size = (guint16)parent.class_size;
    info.class_init = backdrop_class_init;
    info.instance_size = (guint16)parent.instance_size;
    backdrop_accessible_type =
        g_type_register_static(widget_type, "TharnaxBackdropAccessible", &info, (GTypeFlags)0);
    atk_registry_set_factory_type(registry, GTK_TYPE_DRAWING_AREA, backdrop_factory_get_type());
    static const FocusListener screen_reader = {NULL, focus_moved, NULL};
    listen_to_focus(&screen_reader);
    listen_to_dialogs(dialogs_changed);
}
