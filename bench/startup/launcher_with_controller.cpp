// The launcher as main() starts it, with one controller connected: once the
// launcher has started SDL after its first paint, SDL's virtual game
// controller is plugged in, and the launcher finds it as it finds a real
// one. For the idle benchmark only: a virtual controller can only be
// plugged into the process that reads it.
#include "system/controller.h"
#include "app/startup.h"

#include <SDL.h>
#include <gtk/gtk.h>
#include <stdio.h>

static bool pad_plugged_in;

static gboolean plug_in_when_ready(gpointer)
{
    if (controller_poll_interval_ms() == 0)
        return TRUE; // SDL not started yet
    if (!pad_plugged_in) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "benchmark pad";
        if (SDL_JoystickAttachVirtualEx(&desc) < 0) {
            fprintf(stderr, "cannot plug in a virtual controller: %s\n", SDL_GetError());
            return FALSE;
        }
        pad_plugged_in = true;
    }
    if (open_controller_count() == 0)
        return TRUE;
    printf("controller open, read every %d ms\n", controller_poll_interval_ms());
    return FALSE;
}

int main(int argc, char **argv)
{
    setbuf(stdout, NULL);
    setbuf(stderr, NULL);
    gtk_set_locale();
    launcher_start_up(&argc, &argv);
    show_launcher_window();
    g_timeout_add(50, plug_in_when_ready, NULL);
    gtk_main();
    return 0;
}
