// The registry of the accessibility bus, asked whether a screen reader
// listens. The bus is the one the bridge uses: AT_SPI_BUS_ADDRESS, or the
// address the session bus's accessibility service gives. Everything is
// asked without waiting; until the first answer nobody listens.
#include "system/screen_reader.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <stdlib.h>

static const char BRIDGE_LIBRARY[] = "libatk-bridge-2.0.so.0";
static const char REGISTRY[] = "org.a11y.atspi.Registry";
static const char REGISTRY_PATH[] = "/org/a11y/atspi/registry";
static const char *const LISTENER_SIGNALS[] = {"EventListenerRegistered",
                                               "EventListenerDeregistered"};

static GDBusConnection *accessibility_bus;
static bool reader_listens;
static bool asking, ask_again; // one question at a time, the last one again

bool screen_reader_listens(void)
{
    return reader_listens;
}

/* Whether a listener of a registered event (in the registry's names:
 * "Object:StateChanged:Focused", "Object::", "Focus::") hears the focus
 * move. */
static bool event_hears_focus(const char *event)
{
    // The parts compare as words: case and dashes aside.
    gchar *lower = g_ascii_strdown(event, -1);
    gchar **parts = g_strsplit(lower, ":", 3);
    const char *kind = parts[0] ? parts[0] : "";
    const char *major = kind[0] && parts[1] ? parts[1] : "";
    const char *detail = major[0] && parts[2] ? parts[2] : "";
    bool hears = !kind[0] || g_str_equal(kind, "focus") ||
                 (g_str_equal(kind, "object") &&
                  (!major[0] || ((g_str_equal(major, "statechanged") ||
                                  g_str_equal(major, "state-changed")) &&
                                 (!detail[0] || g_str_equal(detail, "focused")))));
    g_strfreev(parts);
    g_free(lower);
    return hears;
}

static void ask_registry(void);

static void on_registered_events(GObject *bus, GAsyncResult *result, gpointer)
{
    asking = false;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, NULL);
    if (reply) {
        GVariantIter *listeners;
        const char *listener, *event;
        bool hears = false;
        g_variant_get(reply, "(a(ss))", &listeners);
        while (g_variant_iter_next(listeners, "(&s&s)", &listener, &event))
            hears = hears || event_hears_focus(event);
        g_variant_iter_free(listeners);
        g_variant_unref(reply);
        reader_listens = hears;
    }
    if (ask_again) {
        ask_again = false;
        ask_registry();
    }
}

/* A reader registers its events one by one: the list is asked for once
 * more after the last change that came while a question was out. */
static void ask_registry(void)
{
    if (asking) {
        ask_again = true;
        return;
    }
    asking = true;
    g_dbus_connection_call(accessibility_bus, REGISTRY, REGISTRY_PATH, REGISTRY,
                           "GetRegisteredEvents", NULL, G_VARIANT_TYPE("(a(ss))"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, NULL, on_registered_events, NULL);
}

static void on_listeners_changed(GDBusConnection *, const char *, const char *, const char *,
                                 const char *, GVariant *, gpointer)
{
    ask_registry();
}

static void on_accessibility_bus(GObject *, GAsyncResult *result, gpointer)
{
    accessibility_bus = g_dbus_connection_new_for_address_finish(result, NULL);
    if (!accessibility_bus)
        return;
    for (const char *signal : LISTENER_SIGNALS)
        g_dbus_connection_signal_subscribe(accessibility_bus, REGISTRY, REGISTRY, signal,
                                           REGISTRY_PATH, NULL, G_DBUS_SIGNAL_FLAGS_NONE,
                                           on_listeners_changed, NULL, NULL);
    ask_registry();
}

static void connect_accessibility_bus(const char *address)
{
    g_dbus_connection_new_for_address(address,
                                      (GDBusConnectionFlags)(
                                          G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      NULL, NULL, on_accessibility_bus, NULL);
}

static void on_accessibility_bus_address(GObject *session, GAsyncResult *result, gpointer)
{
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(session), result, NULL);
    if (!reply)
        return;
    const char *address;
    g_variant_get(reply, "(&s)", &address);
    connect_accessibility_bus(address);
    g_variant_unref(reply);
}

static void on_session_bus(GObject *, GAsyncResult *result, gpointer)
{
    GDBusConnection *session = g_bus_get_finish(result, NULL);
    if (!session)
        return;
    g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           NULL, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, NULL,
                           on_accessibility_bus_address, NULL);
    g_object_unref(session);
}

void watch_screen_readers(void)
{
    static bool watching;
    if (watching)
        return;
    watching = true;
    // Without the bridge no reader hears the launcher, whoever listens.
    void *bridge = dlopen(BRIDGE_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    if (!bridge)
        return;
    dlclose(bridge);
    if (const char *address = getenv("AT_SPI_BUS_ADDRESS"))
        connect_accessibility_bus(address);
    else if (getenv("DBUS_SESSION_BUS_ADDRESS")) // never a bus started for us
        g_bus_get(G_BUS_TYPE_SESSION, NULL, on_session_bus, NULL);
}
