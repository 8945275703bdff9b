// Game controllers through SDL2. The library is opened at run time, after
// the window's first paint: linking it would load it and the dozens of
// libraries it needs before the first paint. Its game-controller subsystem
// alone is started, without SDL's signal handlers, so that Ctrl+C and kill
// still end the launcher. SDL brings the community's controller mappings
// and reads SDL_GAMECONTROLLERCONFIG for more.
//
// Controllers are read from a timer of the main loop, which the dialogs'
// waits turn too: quickly while one is in use, less often while it rests,
// once a second while none is connected, which is enough to notice one
// being plugged in. What may wait for the player (a press, a release,
// closing a dialog) runs from an idle call of its own, as the timer cannot
// fire again inside its own call and the controller must keep working in a
// dialog that the press opens.
#include "system/controller.h"
#include "core/held_direction.h"
#include "core/i18n.h"

#include <SDL.h>
#include <dlfcn.h>
#include <glib.h>
#include <stdio.h>

static const char SDL_LIBRARY[] = "libSDL2-2.0.so.0";

enum { MAX_CONTROLLERS = 8 };

// The SDL functions used, from the library opened at run time.
static struct {
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_Init) Init;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_PumpEvents) PumpEvents;
    decltype(&SDL_PeepEvents) PeepEvents;
    decltype(&SDL_GameControllerOpen) GameControllerOpen;
    decltype(&SDL_GameControllerClose) GameControllerClose;
    decltype(&SDL_GameControllerGetJoystick) GameControllerGetJoystick;
    decltype(&SDL_GameControllerGetAttached) GameControllerGetAttached;
    decltype(&SDL_JoystickInstanceID) JoystickInstanceID;
} sdl;

// One connected controller and what is held on it.
struct Pad {
    SDL_GameController *controller; // NULL: a free slot
    SDL_JoystickID id;
    unsigned dpad_held;   // a bit per FocusMove
    FocusMove dpad;       // the D-pad button pressed last among those held
    int stick_x, stick_y; // the left stick
    FocusMove stick;      // where it points
    bool a_held;
};

static const Pad NO_PAD = {NULL, 0, 0, FOCUS_NONE, 0, 0, FOCUS_NONE, false};
static Pad pads[MAX_CONTROLLERS];
static HeldDirection hold = {FOCUS_NONE, 0, 0};
static bool started, start_failed, start_scheduled;
static guint poll_source;
static int poll_interval;
static bool waiting_for_idle; // an input runs from an idle call; the rest waits for it
static long last_use_ms;      // when a controller last did something

static const ControllerActions no_actions = {};
static const ControllerActions *actions = &no_actions;

void set_controller_actions(const ControllerActions *table)
{
    actions = table ? table : &no_actions;
}

/* ---- loading ---- */

template <typename Function>
static bool look_up(void *library, const char *name, Function *function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

static bool load_sdl(void)
{
    void *library = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library && look_up(library, "SDL_SetHint", &sdl.SetHint) &&
           look_up(library, "SDL_Init", &sdl.Init) &&
           look_up(library, "SDL_GetError", &sdl.GetError) &&
           look_up(library, "SDL_PumpEvents", &sdl.PumpEvents) &&
           look_up(library, "SDL_PeepEvents", &sdl.PeepEvents) &&
           look_up(library, "SDL_GameControllerOpen", &sdl.GameControllerOpen) &&
           look_up(library, "SDL_GameControllerClose", &sdl.GameControllerClose) &&
           look_up(library, "SDL_GameControllerGetJoystick", &sdl.GameControllerGetJoystick) &&
           look_up(library, "SDL_GameControllerGetAttached", &sdl.GameControllerGetAttached) &&
           look_up(library, "SDL_JoystickInstanceID", &sdl.JoystickInstanceID);
}

/* ---- held directions ---- */

static long now_ms(void)
{
    return (long)(g_get_monotonic_time() / 1000);
}

/* What is held now: a D-pad button before the stick. */
static FocusMove held_direction(void)
{
    for (const Pad &pad : pads)
        if (pad.controller && pad.dpad != FOCUS_NONE)
            return pad.dpad;
    for (const Pad &pad : pads)
        if (pad.controller && pad.stick != FOCUS_NONE)
            return pad.stick;
    return FOCUS_NONE;
}

static void follow_held_direction(void)
{
    FocusMove move = step_held_direction(&hold, held_direction(), now_ms());
    if (move != FOCUS_NONE && actions->move)
        actions->move(move, hold.repeats);
}

static FocusMove dpad_direction(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return FOCUS_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return FOCUS_RIGHT;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return FOCUS_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return FOCUS_DOWN;
    default: return FOCUS_NONE;
    }
}

static void dpad_changed(Pad *pad, FocusMove direction, bool down)
{
    unsigned bit = 1u << direction;
    if (down) {
        pad->dpad_held |= bit;
        pad->dpad = direction;
    } else {
        pad->dpad_held &= ~bit;
        if (pad->dpad == direction) {
            pad->dpad = FOCUS_NONE;
            for (int d = FOCUS_LEFT; d <= FOCUS_DOWN; d++)
                if (pad->dpad_held & (1u << d))
                    pad->dpad = (FocusMove)d;
        }
    }
    follow_held_direction();
}

/* ---- presses, which run from an idle call ---- */

static gboolean run_input(gpointer what)
{
    waiting_for_idle = false;
    reinterpret_cast<void (*)(void)>(what)();
    return FALSE;
}

/* Runs what from an idle call; true when there is something to run. */
static bool run_when_idle(void (*what)(void))
{
    if (!what)
        return false;
    waiting_for_idle = true;
    g_idle_add(run_input, reinterpret_cast<gpointer>(what));
    return true;
}

/* What a connected controller's change is told to. */
static void tell_used(void)
{
    if (actions->used)
        actions->used();
}

static void tell_connected(void)
{
    if (actions->connected)
        actions->connected(open_controller_count());
}

static void drop_a(void)
{
    if (actions->drop_a)
        actions->drop_a();
}

/* Handles one button; true when it left an input to an idle call. */
static bool button_changed(Pad *pad, int button, bool down)
{
    FocusMove direction = dpad_direction(button);
    if (direction != FOCUS_NONE) {
        dpad_changed(pad, direction, down);
        return false;
    }
    if (button == SDL_CONTROLLER_BUTTON_A) {
        if (down) {
            pad->a_held = true;
            return run_when_idle(actions->press_a);
        }
        if (!pad->a_held)
            return false;
        pad->a_held = false;
        // SDL lets go of every button of a controller that goes away.
        if (!sdl.GameControllerGetAttached(pad->controller)) {
            drop_a();
            return false;
        }
        return run_when_idle(actions->release_a);
    }
    void (*what)(void) = NULL;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_B: what = actions->press_b; break;
    case SDL_CONTROLLER_BUTTON_START: what = actions->press_start; break;
    case SDL_CONTROLLER_BUTTON_BACK: what = actions->press_back; break;
    case SDL_CONTROLLER_BUTTON_X: what = actions->press_x; break;
    case SDL_CONTROLLER_BUTTON_Y: what = actions->press_y; break;
    default: break;
    }
    return down && run_when_idle(what);
}

static void axis_changed(Pad *pad, int axis, int value)
{
    if (axis == SDL_CONTROLLER_AXIS_LEFTX)
        pad->stick_x = value;
    else if (axis == SDL_CONTROLLER_AXIS_LEFTY)
        pad->stick_y = value;
    else
        return;
    FocusMove before = pad->stick;
    pad->stick = stick_direction(pad->stick_x, pad->stick_y, pad->stick);
    if (pad->stick != before && pad->stick != FOCUS_NONE)
        tell_used();
    follow_held_direction();
}

/* ---- connecting and going away ---- */

static Pad *pad_of(SDL_JoystickID id)
{
    for (Pad &pad : pads)
        if (pad.controller && pad.id == id)
            return &pad;
    return NULL;
}

static void controller_added(int device_index)
{
    SDL_GameController *controller = sdl.GameControllerOpen(device_index);
    if (!controller)
        return;
    SDL_JoystickID id = sdl.JoystickInstanceID(sdl.GameControllerGetJoystick(controller));
    Pad *free_slot = NULL;
    for (Pad &pad : pads)
        if (!pad.controller && !free_slot)
            free_slot = &pad;
    if (pad_of(id) || !free_slot) { // open already, or too many
        sdl.GameControllerClose(controller);
        return;
    }
    *free_slot = NO_PAD;
    free_slot->controller = controller;
    free_slot->id = id;
}

static void controller_removed(SDL_JoystickID id)
{
    Pad *pad = pad_of(id);
    if (!pad)
        return;
    if (pad->a_held)
        drop_a();
    sdl.GameControllerClose(pad->controller);
    *pad = NO_PAD;
    follow_held_direction();
}

/* Handles one event; true when it left an input to an idle call. A stick
 * that stirs within its dead zone is not in use. */
static bool handle_event(const SDL_Event *event)
{
    if (event->type == SDL_CONTROLLERDEVICEADDED || event->type == SDL_CONTROLLERBUTTONDOWN ||
        event->type == SDL_CONTROLLERBUTTONUP)
        last_use_ms = now_ms();
    switch (event->type) {
    case SDL_CONTROLLERDEVICEADDED:
        controller_added(event->cdevice.which);
        tell_connected();
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        controller_removed(event->cdevice.which);
        tell_connected();
        return false;
    case SDL_CONTROLLERBUTTONDOWN:
        tell_used();
        [[fallthrough]];
    case SDL_CONTROLLERBUTTONUP:
        if (Pad *pad = pad_of(event->cbutton.which))
            return button_changed(pad, event->cbutton.button,
                                  event->type == SDL_CONTROLLERBUTTONDOWN);
        return false;
    case SDL_CONTROLLERAXISMOTION:
        if (Pad *pad = pad_of(event->caxis.which))
            axis_changed(pad, event->caxis.axis, event->caxis.value);
        return false;
    default: return false; // the same input as joystick events, and the rest
    }
}

/* ---- polling ---- */

static gboolean poll_controllers(gpointer);

static void poll_every(int ms)
{
    if (poll_source && poll_interval == ms)
        return;
    if (poll_source)
        g_source_remove(poll_source);
    poll_interval = ms;
    poll_source = g_timeout_add(ms, poll_controllers, NULL);
}

static int wanted_poll_interval(void)
{
    if (open_controller_count() == 0)
        return CONTROLLER_WATCH_MS;
    bool held = held_direction() != FOCUS_NONE;
    for (const Pad &pad : pads)
        held = held || (pad.controller && pad.a_held);
    if (held)
        last_use_ms = now_ms();
    return now_ms() - last_use_ms < CONTROLLER_REST_AFTER_MS ? CONTROLLER_POLL_MS
                                                             : CONTROLLER_REST_POLL_MS;
}

/* Takes SDL's events in order, one input that may wait at a time. */
static void read_controllers(void)
{
    if (waiting_for_idle)
        return;
    sdl.PumpEvents();
    SDL_Event event;
    while (sdl.PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        if (handle_event(&event))
            break;
    follow_held_direction(); // a held direction's repeat
    poll_every(wanted_poll_interval());
}

static gboolean poll_controllers(gpointer)
{
    read_controllers();
    return TRUE;
}

/* ---- starting ---- */

/* Loads and starts SDL's game-controller subsystem, once; false when SDL
 * cannot be loaded or started. */
static bool start_controllers(void)
{
    if (started || start_failed)
        return started;
    if (!load_sdl()) {
        const char *why = dlerror();
        fprintf(stderr, _("tharnaxlaunch: game controllers cannot be used: %s\n"),
                why ? why : _("SDL2 lacks a function"));
        start_failed = true;
        return false;
    }
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.Init(SDL_INIT_GAMECONTROLLER) != 0) {
        fprintf(stderr, _("tharnaxlaunch: game controllers cannot be used: %s\n"), sdl.GetError());
        start_failed = true;
        return false;
    }
    started = true;
    read_controllers(); // the controllers connected already
    return true;
}

static gboolean start_after_delay(gpointer)
{
    start_controllers();
    return FALSE;
}

void start_controllers_later(void)
{
    if (start_scheduled)
        return;
    start_scheduled = true;
    g_timeout_add(CONTROLLER_START_DELAY_MS, start_after_delay, NULL);
}

int open_controller_count(void)
{
    int count = 0;
    for (const Pad &pad : pads)
        count += pad.controller != NULL;
    return count;
}

int controller_poll_interval_ms(void)
{
    return poll_interval;
}
